// Reads /proc/locks, whose lines name a file by device and inode:
// "1: FLOCK  ADVISORY  WRITE 4242 fe:00:1234 0 EOF", with "->" after the
// number for a request that waits.
#include "support/file_locks.hpp"

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace tvg::test {

FileLocks file_locks(const std::filesystem::path& path) {
  FileLocks locks;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return locks;
  const std::string inode = ":" + std::to_string(status.st_ino) + " ";
  std::ifstream list("/proc/locks");
  std::string line;
  while (std::getline(list, line)) {
    if (line.find(" FLOCK ") == std::string::npos || line.find(inode) == std::string::npos) continue;
    if (line.find(" -> ") != std::string::npos) {
      ++locks.waiting;
    } else {
      ++locks.held;
    }
  }
  return locks;
}

}  // namespace tvg::test
