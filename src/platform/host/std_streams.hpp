// The standard descriptors at start: closed ones filled with /dev/null,
// the console test, standard output as a byte stream, and the controlling
// terminal for the screen when standard output is redirected.
#pragma once

#include <string_view>

#include "console/ports.hpp"

namespace tvg {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file opened later takes their place. Call it before opening anything.
// False if /dev/null could not be opened where needed.
bool ensure_standard_descriptors();

// Whether standard input and standard output are terminals.
ConsoleFlags detect_console();

// The controlling terminal (/dev/tty) for reading and writing, close-on-exec,
// or -1 when the process has none.
int open_controlling_terminal();

// Standard output in console stream mode: every byte written, failures
// ignored (as a vanished reader or a full disk would cause).
class StdoutStream final : public StreamSink {
 public:
  explicit StdoutStream(int fd = 1) : fd_(fd) {}
  void write(std::string_view bytes) override;

 private:
  int fd_;
};

}  // namespace tvg
