// The flock locks the kernel lists in /proc/locks for one file: how many are
// granted and how many are waited for, to tell when a program sits in its
// wait for another's lock.
#pragma once

#include <filesystem>

namespace tvg::test {

struct FileLocks {
  int held = 0;
  int waiting = 0;
};

FileLocks file_locks(const std::filesystem::path& path);

}  // namespace tvg::test
