// The flock locks the kernel lists in /proc/locks for one file: how many are
// granted and how many are waited for, to tell when a program sits in its
// wait for another's lock; a lock held as another program's burst holds it;
// and the poll that waits for such a state.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

namespace tvg::test {

struct FileLocks {
  int held = 0;
  int waiting = 0;
};

FileLocks file_locks(const std::filesystem::path& path);

// An exclusive flock on an existing file, from construction to destruction.
class HeldLock {
 public:
  explicit HeldLock(const std::filesystem::path& path);  // throws when the file cannot be locked
  ~HeldLock();
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int fd_;
};

// Looks at `done` every millisecond until it holds or `timeout` passes.
bool wait_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

}  // namespace tvg::test
