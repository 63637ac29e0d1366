// A file system that hands every call to another one: the base of wrappers
// that watch, time or change a few calls (the benchmarks' and the tests'),
// each overriding only those.
#pragma once

#include "files/file_system.hpp"

namespace tvg::test {

class ForwardingFileSystem : public FileSystem {
 public:
  // `inner` must outlive this object.
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  HostResult<FileHandle> open_read_write(std::string_view path) override {
    return inner_.open_read_write(path);
  }
  HostResult<FileHandle> open_write_only(std::string_view path) override {
    return inner_.open_write_only(path);
  }
  int create(std::string_view path) override { return inner_.create(path); }
  HostResult<FileInfo> stat(FileHandle handle) override { return inner_.stat(handle); }
  HostResult<FileInfo> stat_path(std::string_view path) override { return inner_.stat_path(path); }
  HostResult<std::size_t> read(FileHandle handle, std::span<char> into) override {
    return inner_.read(handle, into);
  }
  HostResult<std::size_t> write(FileHandle handle, std::span<const char> bytes) override {
    return inner_.write(handle, bytes);
  }
  int seek(FileHandle handle, std::uint64_t offset) override { return inner_.seek(handle, offset); }
  int sync(FileHandle handle) override { return inner_.sync(handle); }
  int truncate(FileHandle handle, std::uint64_t length) override { return inner_.truncate(handle, length); }
  int close(FileHandle handle) override { return inner_.close(handle); }
  int lock(FileHandle handle) override { return inner_.lock(handle); }
  int unlock(FileHandle handle) override { return inner_.unlock(handle); }
  void arm_crash_undo(FileHandle handle, const CrashUndo& undo) override {
    inner_.arm_crash_undo(handle, undo);
  }
  void disarm_crash_undo(FileHandle handle) override { inner_.disarm_crash_undo(handle); }

 protected:
  FileSystem& inner() { return inner_; }

 private:
  FileSystem& inner_;
};

}  // namespace tvg::test
