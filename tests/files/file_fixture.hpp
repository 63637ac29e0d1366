// Shared by the files tests: a file's length, a forked child for what must
// not touch the test process (resource limits, a dropped user, a call that
// might block, a crash), and the run-time error an action raises. The
// directory standing for C:\ is a support/temp_dir.hpp TempDir.
#pragma once

#include <functional>
#include <string>

#include "base/errors.hpp"

namespace tvg::test {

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
