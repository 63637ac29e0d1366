// The write loop shared by the terminal sink, the standard output stream and
// the export's output.
#include "platform/host/write_all.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace tvg {

int write_all(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n > 0) {
      data += n;
      left -= static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A signal ends a poll early (signals.hpp): then it looks again.
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, -1) < 0 && errno != EINTR) return errno;
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return EPIPE;
    } else {
      return n < 0 ? errno : EIO;  // EPIPE (SIGPIPE is ignored), ENOSPC, EIO
    }
  }
  return 0;
}

}  // namespace tvg
