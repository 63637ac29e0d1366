// Reads /proc/locks, whose lines name a file by device and inode:
// "1: FLOCK  ADVISORY  WRITE 4242 fe:00:1234 0 EOF", with "->" after the
// number for a request that waits.
#include "support/file_locks.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

namespace tvg::test {

FileLocks file_locks(const std::filesystem::path& path) {
  FileLocks locks;
  struct stat status {};
  // A file that cannot be examined counts as having no locks, held or waiting.
  if (::stat(path.c_str(), &status) != 0) return locks;
  // The colon and the space delimit the number: ":234 " does not match inside "fe:00:1234 ".
  const std::string inode = ":" + std::to_string(status.st_ino) + " ";
  std::ifstream list("/proc/locks");
  std::string line;
  while (std::getline(list, line)) {
    // Locks of other kinds, such as POSIX ones, are skipped.
    if (line.find(" FLOCK ") == std::string::npos || line.find(inode) == std::string::npos) continue;
    if (line.find(" -> ") != std::string::npos) {
      ++locks.waiting;
    } else {
      ++locks.held;
    }
  }
  return locks;
}

HeldLock::HeldLock(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
  if (fd_ == -1) throw std::system_error(errno, std::generic_category(), "open " + path.string());
  // Blocks until any other holder lets go.
  if (::flock(fd_, LOCK_EX) != 0) {
    // The destructor does not run when a constructor throws, so the descriptor is closed here;
    // errno is saved first because close may change it.
    const int error = errno;
    ::close(fd_);
    throw std::system_error(error, std::generic_category(), "flock " + path.string());
  }
}

// Closing the descriptor releases the lock, as no duplicate of it is made here.
HeldLock::~HeldLock() { ::close(fd_); }

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the clock, so even a zero timeout gets one look.
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace tvg::test
