// Standard descriptors and standard output as a byte stream: plain POSIX
// calls, no buffering. The terminal (terminal.cpp) handles the console; the
// key sources (keyboard.cpp) read standard input.
#include "platform/host/std_streams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/write_all.hpp"

namespace tvg {

bool ensure_standard_descriptors() {
  bool ok = true;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free descriptor, which is this one.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened < 0) {
      ok = false;
    } else if (opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
  return ok;
}

ConsoleFlags detect_console() {
  return {.input_is_console = isatty(0) == 1, .output_is_console = isatty(1) == 1};
}

int open_controlling_terminal() { return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }

void StdoutStream::write(std::string_view bytes) { write_all(fd_, bytes); }

}  // namespace tvg
