// Drive C: in a directory of the test's own (a TempDir): the program's file
// system, whose C:\ is the working directory, with the working directory
// moved there for as long as this lives, and the signal hub whose SIGHUP
// and SIGTERM end its waits for a lock, as in the program. One at a time in
// a process, as the hub is; the paths the tests name are absolute, so the
// move leaves them alone.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/files/posix_file_system.hpp"
#include "platform/host/signals.hpp"

namespace tvg::test {

// The working directory is `directory` from the construction to the
// destruction, then the one before again.
class WorkingDirectory {
 public:
  // Throws std::system_error when either cannot be entered.
  explicit WorkingDirectory(const std::filesystem::path& directory)
      : before_(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {
    if (before_ == -1) throw std::system_error(errno, std::generic_category(), "the working directory");
    if (::chdir(directory.c_str()) != 0) {
      const int error = errno;
      ::close(before_);
      throw std::system_error(error, std::generic_category(), directory.string());
    }
  }
  ~WorkingDirectory() {
    (void)::fchdir(before_);
    ::close(before_);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  int before_;
};

struct DriveC {
  explicit DriveC(const std::filesystem::path& directory) : here(directory) {}

  WorkingDirectory here;
  SignalHub signals;
  PosixFileSystem files{signals};
};

}  // namespace tvg::test
