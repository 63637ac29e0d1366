// A FileSystem that passes every call to a real one, except the calls it is
// told to fail: the nth call of a kind reports a chosen errno. A failing
// write first stores half its bytes, as a medium that fills part way does,
// unless told to store none; a failing close still closes. An injection
// with a signal instead makes the real call and then raises the signal, as
// a crash at that moment would.
#pragma once

#include <csignal>
#include <map>
#include <vector>

#include "platform/host/worker_thread.hpp"
#include "support/forwarding_file_system.hpp"

namespace tvg::test {

enum class Call {
  open_read_write,
  open_write_only,
  create,
  stat,
  stat_path,
  read,
  write,
  seek,
  sync,
  truncate,
  close,
  lock,
  unlock
};

// The count that says "a short write": half stored, no error.
inline constexpr int kShortWrite = 0;

struct Injection {
  Call call;
  int error;  // an errno value, kNotRegularFile, or kShortWrite for a write
  int occurrence = 1;
  bool write_stores_half = true;
  int signal = 0;          // not 0: the call succeeds, then this signal is raised
  bool on_worker = false;  // raised on a worker thread while this one waits for it
};

class FailingFileSystem final : public ForwardingFileSystem {
 public:
  FailingFileSystem(FileSystem& real, std::vector<Injection> injections)
      : ForwardingFileSystem(real), injections_(std::move(injections)) {}

  HostResult<FileHandle> open_read_write(std::string_view path) override {
    if (const auto* injected = next(Call::open_read_write)) return {.value = -1, .error = injected->error};
    return inner().open_read_write(path);
  }
  HostResult<FileHandle> open_write_only(std::string_view path) override {
    if (const auto* injected = next(Call::open_write_only)) return {.value = -1, .error = injected->error};
    return inner().open_write_only(path);
  }
  int create(std::string_view path) override {
    if (const auto* injected = next(Call::create)) return injected->error;
    return inner().create(path);
  }
  HostResult<FileInfo> stat(FileHandle handle) override {
    if (const auto* injected = next(Call::stat)) return {.value = {}, .error = injected->error};
    return inner().stat(handle);
  }
  HostResult<FileInfo> stat_path(std::string_view path) override {
    if (const auto* injected = next(Call::stat_path)) return {.value = {}, .error = injected->error};
    return inner().stat_path(path);
  }
  HostResult<std::size_t> read(FileHandle handle, std::span<char> into) override {
    if (const auto* injected = next(Call::read)) return {.value = 0, .error = injected->error};
    return inner().read(handle, into);
  }
  HostResult<std::size_t> write(FileHandle handle, std::span<const char> bytes) override {
    if (const auto* injected = next(Call::write)) {
      if (injected->signal != 0) return crash_after(inner().write(handle, bytes), *injected);
      if (!injected->write_stores_half) return {.value = 0, .error = injected->error};
      auto stored = inner().write(handle, bytes.first(bytes.size() / 2));
      return {.value = stored.value, .error = injected->error};
    }
    return inner().write(handle, bytes);
  }
  int seek(FileHandle handle, std::uint64_t offset) override {
    if (const auto* injected = next(Call::seek)) return injected->error;
    return inner().seek(handle, offset);
  }
  int sync(FileHandle handle) override {
    if (const auto* injected = next(Call::sync)) return injected->error;
    return inner().sync(handle);
  }
  int truncate(FileHandle handle, std::uint64_t length) override {
    if (const auto* injected = next(Call::truncate)) return injected->error;
    return inner().truncate(handle, length);
  }
  int close(FileHandle handle) override {
    const int error = inner().close(handle);
    if (const auto* injected = next(Call::close)) return injected->error;
    return error;
  }
  int lock(FileHandle handle) override {
    if (const auto* injected = next(Call::lock)) return injected->error;
    return inner().lock(handle);
  }
  int unlock(FileHandle handle) override {
    if (const auto* injected = next(Call::unlock)) return injected->error;
    return inner().unlock(handle);
  }

 private:
  template <typename Result>
  static Result crash_after(Result result, const Injection& injection) {
    // The handler ends the process; a test that survives fails on its own.
    if (injection.on_worker) {
      start_worker_thread([signo = injection.signal] { (void)std::raise(signo); }).join();
    } else {
      (void)std::raise(injection.signal);
    }
    return result;
  }

  const Injection* next(Call call) {
    const int count = ++counts_[call];
    for (const auto& injection : injections_) {
      if (injection.call == call && injection.occurrence == count) return &injection;
    }
    return nullptr;
  }

  std::vector<Injection> injections_;
  std::map<Call, int> counts_;
};

}  // namespace tvg::test
