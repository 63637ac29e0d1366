// A program run with redirected standard streams: its standard input a given
// byte string (through a pipe or from a file), its standard output and error
// captured through pipes, by default with no controlling terminal.
#pragma once

#include <string>

#include "support/child_process.hpp"

namespace tvg::test {

struct StreamOptions {
  ProgramLaunch program;
  std::string input;
  enum class InputKind { pipe, file } input_kind = InputKind::pipe;
  bool detach_terminal = true;  // setsid(): the program has no controlling terminal
  Duration deadline = kDefaultDeadline;
};

struct StreamResult {
  std::string out;
  std::string err;
  ExitStatus status;  // Kind::running when the deadline passed (the program was killed)
};

StreamResult run_stream(const StreamOptions& options);

}  // namespace tvg::test
