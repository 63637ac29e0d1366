// The write loop shared by the terminal sink and the standard output stream.
#include "platform/write_all.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace tvg {

void write_all(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n > 0) {
      data += n;
      left -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, -1) < 0 && errno != EINTR) return;
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return;
    } else {
      return;  // EPIPE (SIGPIPE is ignored), ENOSPC, EIO
    }
  }
}

}  // namespace tvg
