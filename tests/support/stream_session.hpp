// A program run with its standard input and output on pipes that the test
// drives step by step: it sends bytes, waits for what the program writes,
// signals it and waits for its end. Several can run at once (no controlling
// terminal, each in a session of its own).
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "support/child_process.hpp"

namespace tvg::test {

class StreamSession {
 public:
  explicit StreamSession(const ProgramLaunch& program);
  // A program still running is killed.
  ~StreamSession();
  StreamSession(const StreamSession&) = delete;
  StreamSession& operator=(const StreamSession&) = delete;

  void send(std::string_view bytes);
  // Closes the program's standard input: its input ends.
  void close_input();
  // Reads standard output until it holds `text` or the deadline passes.
  bool wait_for_output(std::string_view text, Duration deadline = kDefaultDeadline);
  // Everything read from standard output so far.
  const std::string& out() const { return out_; }

  void signal(int signo) const;
  // Reads on until the program has ended and closed its output, or the
  // deadline passes (Kind::running).
  ExitStatus wait_for_exit(Duration deadline = kDefaultDeadline);

 private:
  // One poll for output and the end, up to `timeout_ms`.
  void pump(int timeout_ms);

  pid_t pid_ = -1;
  int in_ = -1;
  int out_fd_ = -1;
  int exit_fd_ = -1;
  std::string out_;
  ExitStatus status_;
};

}  // namespace tvg::test
