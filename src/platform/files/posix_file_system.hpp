// The file system of the host, reached through POSIX calls on paths below
// the working directory, with flock() for the lock and the fatal signals'
// handler for the crash undo.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/file_system.hpp"

namespace tvg {

class SignalHub;

// The host path of a complete path: "C:\DIR\TVG.APP" -> "DIR/TVG.APP" and
// "C:\" -> "."; a trailing separator is kept. Nothing for another drive or
// for a "." or ".." component, so no path leads above the directory of C:.
std::optional<std::string> host_path_of(std::string_view complete_path);

class PosixFileSystem final : public FileSystem {
 public:
  // C:\ is the working directory; SIGHUP and SIGTERM end a wait for a lock.
  explicit PosixFileSystem(SignalHub& signals) : signals_(signals) {}
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  HostResult<FileHandle> open_read_write(std::string_view path) override;
  HostResult<FileHandle> open_write_only(std::string_view path) override;
  int create(std::string_view path) override;
  HostResult<FileInfo> stat(FileHandle handle) override;
  HostResult<FileInfo> stat_path(std::string_view path) override;
  HostResult<std::size_t> read(FileHandle handle, std::span<char> into) override;
  HostResult<std::size_t> write(FileHandle handle, std::span<const char> bytes) override;
  int seek(FileHandle handle, std::uint64_t offset) override;
  int sync(FileHandle handle) override;
  int truncate(FileHandle handle, std::uint64_t length) override;
  int close(FileHandle handle) override;
  int lock(FileHandle handle) override;
  int unlock(FileHandle handle) override;
  void arm_crash_undo(FileHandle handle, const CrashUndo& undo) override;
  void disarm_crash_undo(FileHandle handle) override;

 private:
  SignalHub& signals_;
};

}  // namespace tvg
