// What the console needs from the host beneath it and from the tune player
// beside it. platform/ and tune/ implement these; tests pass fakes.
#pragma once

#include <string_view>

namespace tvg {

// The terminal: receives the renderer's bytes, one call per screen operation.
class TerminalSink {
 public:
  virtual ~TerminalSink() = default;
  virtual void write(std::string_view bytes) = 0;
  // A screen that places the cursor writes this way: `shell_row` is the
  // terminal row on which the shell's prompt is to start if the terminal is
  // given back after these bytes (0: where the cursor stands; past the last
  // row: a line feed makes one). A sink that gives nothing back just writes.
  virtual void write_with_shell_row(std::string_view bytes, int /*shell_row*/) { write(bytes); }
};

// Standard output when it is not the console (console stream mode).
// Failed writes are ignored.
class StreamSink {
 public:
  virtual ~StreamSink() = default;
  virtual void write(std::string_view bytes) = 0;
};

// beep's wait: returns once no tune is sounding. May throw TerminationSignal.
class MusicGate {
 public:
  virtual ~MusicGate() = default;
  virtual void wait_while_music_busy() = 0;
};

// Whether standard input and standard output are the console, recorded once
// at start.
struct ConsoleFlags {
  bool input_is_console = true;
  bool output_is_console = true;
};

}  // namespace tvg
