// The process-wide restore record that signal handlers read: plain fixed-size
// data, written by the main flow with every signal blocked, and published
// with release ordering: armed as a whole, the restore and start bytes
// replaced by filling a second copy of the pair and switching to it. The handlers run on the main
// thread (workers block signals and hand their faults to it), and read
// what was published with acquire ordering. The terminal (terminal.cpp)
// fills it; the handlers (signals.cpp) use it.
#include "platform/host/terminal_restore.hpp"

#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace tvg::terminal_restore {

namespace {

// Room for the longest bytes a terminfo entry could make us send; longer
// ones are left out whole rather than cut inside a sequence.
constexpr std::size_t kBytesRoom = 256;

struct Bytes {
  char data[kBytesRoom] = {};
  std::size_t length = 0;
};

struct Record {
  int termios_fd = -1;
  int output_fd = -1;
  termios found{};
  termios raw{};
  // Two copies of the pair; the one in use is bytes_in_use.
  Bytes give_back[2];
  Bytes take_back[2];
};

Record record;
std::atomic<bool> record_armed{false};
std::atomic<int> bytes_in_use{0};

// Blocks every signal for the scope, so that a handler never sees a record
// half written.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

void copy_bytes(Bytes& to, std::string_view bytes) {
  const std::size_t n = bytes.size() <= sizeof to.data ? bytes.size() : 0;
  std::memcpy(to.data, bytes.data(), n);
  to.length = n;
}

void write_all(int fd, const char* data, std::size_t length) noexcept {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n <= 0) return;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void arm(int termios_fd, int output_fd, const termios& found, const termios& raw, std::string_view bytes,
         std::string_view start) {
  SignalsBlocked blocked;
  record.termios_fd = termios_fd;
  record.output_fd = output_fd;
  record.found = found;
  record.raw = raw;
  const int in_use = bytes_in_use.load(std::memory_order_relaxed);
  copy_bytes(record.give_back[in_use], bytes);
  copy_bytes(record.take_back[in_use], start);
  record_armed.store(true, std::memory_order_release);
}

void set_bytes(std::string_view bytes, std::string_view start) {
  SignalsBlocked blocked;
  const int next = 1 - bytes_in_use.load(std::memory_order_relaxed);
  copy_bytes(record.give_back[next], bytes);
  copy_bytes(record.take_back[next], start);
  bytes_in_use.store(next, std::memory_order_release);
}

void disarm() {
  SignalsBlocked blocked;
  record_armed.store(false);
}

void give_back_from_handler(bool flush) noexcept {
  if (!record_armed.load(std::memory_order_acquire)) return;
  const int saved_errno = errno;
  const Bytes& bytes = record.give_back[bytes_in_use.load(std::memory_order_acquire)];
  write_all(record.output_fd, bytes.data, bytes.length);
  tcsetattr(record.termios_fd, flush ? TCSAFLUSH : TCSADRAIN, &record.found);
  errno = saved_errno;
}

void take_back_from_handler() noexcept {
  if (!record_armed.load(std::memory_order_acquire)) return;
  const int saved_errno = errno;
  tcsetattr(record.termios_fd, TCSADRAIN, &record.raw);
  const Bytes& bytes = record.take_back[bytes_in_use.load(std::memory_order_acquire)];
  write_all(record.output_fd, bytes.data, bytes.length);
  errno = saved_errno;
}

}  // namespace tvg::terminal_restore
