// Standard descriptors and standard output as a byte stream: plain POSIX
// calls, no buffering. The terminal (terminal.cpp) handles the console; the
// key sources (keyboard.cpp) read standard input.
#include "platform/std_streams.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <cerrno>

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

void StdoutStream::write(std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, data, left);
    if (n > 0) {
      data += n;
      left -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd_, POLLOUT, 0};
      if (poll(&p, 1, -1) < 0 && errno != EINTR) return;
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return;
    } else {
      return;  // EPIPE (SIGPIPE is ignored), ENOSPC, EIO: the stream mode drops the bytes
    }
  }
}

}  // namespace tvg
