// The host's file system over a directory of the test's own (a TempDir) in
// place of the working directory, so that tests run side by side on real
// files without changing directory.
#pragma once

#include <fcntl.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/files/posix_file_system.hpp"

namespace tvg::test {

struct PosixFileSystemProbe {
  static PosixFileSystem in(const std::string& directory, SignalHub* signals) {
    const int root = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root == -1) throw std::system_error(errno, std::generic_category(), directory);
    return {root, signals};
  }
};

// C:\ is `directory`; throws std::system_error if it cannot be opened. With
// `signals`, SIGHUP and SIGTERM end a wait for a lock; without, it lasts
// until the lock comes.
inline PosixFileSystem posix_file_system_in(const std::string& directory, SignalHub* signals = nullptr) {
  return PosixFileSystemProbe::in(directory, signals);
}

}  // namespace tvg::test
