// FileSystem over POSIX descriptors, every path taken relative to the
// working directory. Files are opened non-blocking and checked with fstat
// before use, so a FIFO or device named like the file never blocks the run;
// the channels (files/channels.cpp) decide what a failure means. A lock held
// by another process is waited for in lock_wait.cpp; the crash undo is kept
// in crash_undo.cpp.
#include "platform/files/posix_file_system.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/files/lock_wait.hpp"
#include "platform/host/crash_undo.hpp"

namespace tvg {
namespace {

constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

FileInfo info_of(const struct stat& status) {
  return {.regular = S_ISREG(status.st_mode),
          .size = static_cast<std::uint64_t>(status.st_size),
          .device = static_cast<std::uint64_t>(status.st_dev),
          .inode = static_cast<std::uint64_t>(status.st_ino),
          .links = static_cast<std::uint64_t>(status.st_nlink)};
}

}  // namespace

std::optional<std::string> host_path_of(std::string_view complete_path) {
  if (complete_path.size() < 2 || complete_path[0] != 'C' || complete_path[1] != ':') return std::nullopt;
  std::string host;
  std::string_view rest = complete_path.substr(2);
  while (!rest.empty()) {
    const auto end = rest.find_first_of("\\/");
    const std::string_view component = rest.substr(0, end);
    if (component == "." || component == "..") return std::nullopt;
    if (!component.empty()) {
      if (!host.empty()) host += '/';
      host += component;
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
    // A path ending in a separator names no file; the host refuses it too.
    if (rest.empty() && !host.empty()) host += '/';
  }
  if (host.empty()) return ".";
  return host;
}

namespace {

// An existing regular file, opened for `access` without blocking on the open
// and blocking after it.
HostResult<FileHandle> open_regular(std::string_view path, int access) {
  const auto host = host_path_of(path);
  if (!host) return {.value = -1, .error = ENODEV};
  // Look before opening, so that no device is opened at all; fstat after,
  // in case the name was replaced in between.
  struct stat before {};
  if (::stat(host->c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
    return {.value = -1, .error = kNotRegularFile};
  }
  const int fd = ::open(host->c_str(), access | kOpenFlags);
  if (fd == -1) return {.value = -1, .error = errno};
  struct stat opened {};
  const bool stat_failed = ::fstat(fd, &opened) == -1;
  if (stat_failed || !S_ISREG(opened.st_mode)) {
    const int error = stat_failed ? errno : kNotRegularFile;
    ::close(fd);
    return {.value = -1, .error = error};
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    const int error = errno;
    ::close(fd);
    return {.value = -1, .error = error};
  }
  // cppcheck-suppress resourceLeak ; the descriptor is the result, the caller's to close
  return {.value = fd, .error = 0};
}

}  // namespace

HostResult<FileHandle> PosixFileSystem::open_read_write(std::string_view path) {
  return open_regular(path, O_RDWR);
}

HostResult<FileHandle> PosixFileSystem::open_write_only(std::string_view path) {
  return open_regular(path, O_WRONLY);
}

int PosixFileSystem::create(std::string_view path) {
  const auto host = host_path_of(path);
  if (!host) return ENODEV;
  const int fd = ::open(host->c_str(), O_WRONLY | O_CREAT | kOpenFlags, 0666);
  if (fd == -1) return errno;
  return PosixFileSystem::close(fd);
}

HostResult<FileInfo> PosixFileSystem::stat(FileHandle handle) {
  struct stat status {};
  if (::fstat(handle, &status) == -1) return {.value = {}, .error = errno};
  return {.value = info_of(status), .error = 0};
}

HostResult<FileInfo> PosixFileSystem::stat_path(std::string_view path) {
  const auto host = host_path_of(path);
  if (!host) return {.value = {}, .error = ENODEV};
  struct stat status {};
  if (::stat(host->c_str(), &status) == -1) return {.value = {}, .error = errno};
  return {.value = info_of(status), .error = 0};
}

HostResult<std::size_t> PosixFileSystem::read(FileHandle handle, std::span<char> into) {
  std::size_t total = 0;
  while (total < into.size()) {
    const ssize_t got = ::read(handle, into.data() + total, into.size() - total);
    if (got == -1) return {.value = total, .error = errno};
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return {.value = total, .error = 0};
}

HostResult<std::size_t> PosixFileSystem::write(FileHandle handle, std::span<const char> bytes) {
  std::size_t total = 0;
  while (total < bytes.size()) {
    const ssize_t put = ::write(handle, bytes.data() + total, bytes.size() - total);
    if (put == -1) return {.value = total, .error = errno};
    if (put == 0) break;  // nothing more will be stored: a short write
    total += static_cast<std::size_t>(put);
  }
  return {.value = total, .error = 0};
}

int PosixFileSystem::seek(FileHandle handle, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return EOVERFLOW;
  return ::lseek(handle, static_cast<off_t>(offset), SEEK_SET) == -1 ? errno : 0;
}

int PosixFileSystem::sync(FileHandle handle) {
  if (::fsync(handle) == 0) return 0;
  // A file system that cannot sync has nothing more to make durable.
  if (errno == EINVAL || errno == ENOTSUP) return 0;
  return errno;
}

int PosixFileSystem::truncate(FileHandle handle, std::uint64_t length) {
  if (length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return EOVERFLOW;
  return ::ftruncate(handle, static_cast<off_t>(length)) == -1 ? errno : 0;
}

int PosixFileSystem::close(FileHandle handle) {
  // On Linux the descriptor is gone even when close reports EINTR; retrying
  // could close another file. The data was synced before.
  if (::close(handle) == 0 || errno == EINTR) return 0;
  return errno;
}

int PosixFileSystem::lock(FileHandle handle) {
  // Free, as it nearly always is: no thread, no wait.
  if (::flock(handle, LOCK_EX | LOCK_NB) == 0) return 0;
  if (errno != EWOULDBLOCK) return errno;
  return wait_for_lock(handle, signals_);
}

int PosixFileSystem::unlock(FileHandle handle) { return ::flock(handle, LOCK_UN) == -1 ? errno : 0; }

void PosixFileSystem::arm_crash_undo(FileHandle handle, const CrashUndo& undo) {
  (void)crash_undo::arm(handle, undo);  // no free slot: this burst goes unguarded
}

void PosixFileSystem::disarm_crash_undo(FileHandle handle) { crash_undo::disarm(handle); }

}  // namespace tvg
