// Shared by the files tests: a temporary directory standing for C:\, whole
// file reads and writes, a forked child for what must not touch the test
// process (resource limits, a dropped user, a call that might block, a
// crash), and the kernel's list of file locks.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "base/errors.hpp"

namespace tvg::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The file's bytes, or nothing when it does not exist.
std::optional<std::string> read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
long long file_length(const std::string& path);  // -1 when absent

// Runs `body` in a forked child and returns its exit status: the number of
// a RuntimeError that escapes it, 250 for any other exception, or what the
// body returns. A child killed by a signal (the alarm after
// `timeout_seconds` among them) gives 1000 + the signal number.
int run_in_child(const std::function<int()>& body, unsigned timeout_seconds = 30);
inline constexpr int kChildKilled = 1000;

// In a child: become an unprivileged user if running as root, so that file
// permissions apply. False if that is impossible.
bool drop_root_in_child();

// Looks at `done` every millisecond until it holds or `timeout` passes.
bool wait_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

// The run-time error number an action raises, or 0.
template <typename Action>
int error_of(Action&& action) {
  try {
    action();
  } catch (const RuntimeError& error) {
    return error.number;
  }
  return 0;
}

}  // namespace tvg::test
