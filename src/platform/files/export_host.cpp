// A regular file read by pread up to the end found under the lock, then the
// bytes from the append position on as they were then; a pipe, terminal or
// device read to its end, with nothing to lock.
#include "platform/files/export_host.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "files/append_search.hpp"
#include "platform/host/write_all.hpp"

namespace tvg {
namespace {

// Reads up to `count` bytes at `offset`, fewer only at the file's end;
// returns the count or -1 with errno set.
ssize_t read_at(int fd, char* into, std::size_t count, std::uint64_t offset) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd, into + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

// What of a regular file is read: its bytes up to `stable_end` from the
// file, then `tail`, as both were under the shared lock.
struct Extent {
  std::uint64_t stable_end = 0;
  std::string tail;
};

// Under the shared lock, so between two bursts: the append position (the
// first 1A among the last 128 bytes, else the end) and the bytes from it
// on. Applications are only added from the append position on, and an
// added one is undone no further back, so the bytes before it stay as they
// are now and can be read after the lock is let go. Returns 0 or the errno
// of the failure.
int find_extent(int fd, Extent& extent) {
  if (::flock(fd, LOCK_SH) != 0) return errno;
  int error = 0;
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    error = errno;
  } else {
    const auto length = static_cast<std::uint64_t>(status.st_size);
    const std::uint64_t from = append_search_start(length);
    std::string last(static_cast<std::size_t>(length - from), '\0');
    const ssize_t got = read_at(fd, last.data(), last.size(), from);
    if (got < 0) {
      error = errno;
    } else {
      last.resize(static_cast<std::size_t>(got));
      const std::size_t mark = append_mark(last);
      extent.stable_end = from + mark;
      extent.tail = last.substr(mark);
    }
  }
  (void)::flock(fd, LOCK_UN);  // closing the file would let it go too
  return error;
}

// A file open for reading: a regular one up to the end found under the
// lock, anything else to its end. Closed at the end when it was opened by
// name (standard input stays open).
class HostFile final : public AnswerFileBytes {
 public:
  HostFile(int fd, bool owned, bool regular) : fd_(fd), owned_(owned), regular_(regular) {}
  ~HostFile() override {
    if (owned_) ::close(fd_);
  }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  HostResult<std::size_t> read(std::span<char> into) override {
    if (!regular_) {
      const ssize_t got = ::read(fd_, into.data(), into.size());
      if (got < 0) return {.value = 0, .error = errno};
      return {.value = static_cast<std::size_t>(got), .error = 0};
    }
    if (!extent_found_) {
      if (int error = find_extent(fd_, extent_)) return {.value = 0, .error = error};
      extent_found_ = true;
      (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    if (offset_ < extent_.stable_end) {
      const auto want =
          static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), extent_.stable_end - offset_));
      const ssize_t got = read_at(fd_, into.data(), want, offset_);
      if (got < 0) return {.value = 0, .error = errno};
      offset_ += static_cast<std::uint64_t>(got);
      if (static_cast<std::size_t>(got) < want) {
        // Cut short meanwhile (by hand: applications are never taken away):
        // the bytes copied from beyond the cut no longer follow on.
        extent_.stable_end = offset_;
        extent_.tail.clear();
      }
      return {.value = static_cast<std::size_t>(got), .error = 0};
    }
    const std::size_t count = extent_.tail.copy(into.data(), into.size(), tail_taken_);
    tail_taken_ += count;
    return {.value = count, .error = 0};
  }

 private:
  int fd_;
  bool owned_;
  bool regular_;
  Extent extent_;
  bool extent_found_ = false;
  std::uint64_t offset_ = 0;
  std::size_t tail_taken_ = 0;
};

// The file open on `fd`, to be read as what it is; a directory is refused.
// An owned descriptor is the result's, or closed with the refusal.
HostResult<std::unique_ptr<AnswerFileBytes>> reading(int fd, bool owned) {
  struct stat status {};
  int error = 0;
  if (::fstat(fd, &status) != 0)
    error = errno;
  else if (S_ISDIR(status.st_mode))
    error = EISDIR;
  if (error == 0)
    return {.value = std::make_unique<HostFile>(fd, owned, S_ISREG(status.st_mode)), .error = 0};
  if (owned) ::close(fd);
  return {.value = nullptr, .error = error};
}

}  // namespace

HostResult<std::unique_ptr<AnswerFileBytes>> PosixAnswerFiles::open(std::string_view path) {
  const int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {.value = nullptr, .error = errno};
  return reading(fd, true);
}

HostResult<std::unique_ptr<AnswerFileBytes>> PosixAnswerFiles::open_standard_input() {
  return reading(STDIN_FILENO, false);
}

int DescriptorOutput::write(std::string_view bytes) { return write_all(fd_, bytes); }

}  // namespace tvg
