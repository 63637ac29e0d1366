// A pseudo-terminal for the platform tests, and a way to act once a thread
// is asleep in a wait (so that a signal really has to wake it).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <pthread.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace tvg::testing {

using namespace std::chrono_literals;

struct Pty {
  int master = -1;
  int slave = -1;

  Pty() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // Bytes typed at the terminal's keyboard.
  void type(std::string_view bytes) const {
    while (!bytes.empty()) {
      const ssize_t n = ::write(master, bytes.data(), bytes.size());
      if (n <= 0) throw std::runtime_error("write to pty master");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // True once typed bytes can be read on the slave (without reading them).
  bool wait_typed_arrived(std::chrono::milliseconds limit = 10s) const {
    pollfd p{slave, POLLIN, 0};
    return poll(&p, 1, static_cast<int>(limit.count())) == 1;
  }

  // True once at least `count` typed bytes wait on the slave, unread.
  bool wait_typed_count(int count, std::chrono::milliseconds limit = 10s) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int waiting = 0;
    while (ioctl(slave, FIONREAD, &waiting) == 0 && waiting < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(1ms);
    }
    return waiting >= count;
  }

  // What the program wrote to the terminal, read until `expected` has been
  // seen at its end or the deadline passed.
  std::string read_until_ends_with(std::string_view expected, std::chrono::milliseconds limit = 10s) const {
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (seen.size() < expected.size() ||
           seen.compare(seen.size() - expected.size(), expected.size(), expected) != 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[4096];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      seen.append(buffer, static_cast<std::size_t>(n));
    }
    return seen;
  }

  // Everything written to the terminal so far: a marker is written after it
  // and the output read up to the marker, which is cut off.
  std::string output_so_far() const {
    constexpr std::string_view marker = "<<end of output>>";
    if (::write(slave, marker.data(), marker.size()) != static_cast<ssize_t>(marker.size()))
      return "<write failed>";
    std::string seen = read_until_ends_with(marker);
    if (seen.size() < marker.size()) return seen + "<marker missing>";
    seen.resize(seen.size() - marker.size());
    return seen;
  }
};

inline termios attributes_of(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) throw std::runtime_error("tcgetattr");
  return t;
}

inline bool same_attributes(const termios& a, const termios& b) {
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag || a.c_lflag != b.c_lflag)
    return false;
  if (cfgetispeed(&a) != cfgetispeed(&b) || cfgetospeed(&a) != cfgetospeed(&b)) return false;
  for (int i = 0; i < NCCS; ++i) {
    if (a.c_cc[i] != b.c_cc[i]) return false;
  }
  return true;
}

// Starting attributes unlike the defaults, so that giving back "sane"
// attributes instead of the saved ones shows.
inline termios distinctive_cooked(int fd) {
  termios t = attributes_of(fd);
  t.c_iflag |= IXANY;
  t.c_lflag |= ECHOPRT;
  t.c_cc[VINTR] = 0x07;
  t.c_cc[VMIN] = 4;
  tcsetattr(fd, TCSANOW, &t);
  return attributes_of(fd);
}

inline pid_t current_thread_id() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// True while thread `tid` of this process sits in poll() or a futex wait.
inline bool thread_is_waiting(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  if (in >> number) {
#ifdef SYS_poll
    if (number == SYS_poll) return true;
#endif
    return number == SYS_ppoll || number == SYS_futex;
  }
  // No syscall file: fall back on the scheduler state (S = asleep).
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close_paren = line.rfind(')');
  return close_paren != std::string::npos && close_paren + 2 < line.size() && line[close_paren + 2] == 'S';
}

// Blocks the given signals on this thread for the scope, so that a signal
// sent to the process is handled on another thread and only the wake pipe
// can end this thread's wait.
class SignalsBlockedHere {
 public:
  explicit SignalsBlockedHere(std::initializer_list<int> signals) {
    sigset_t set;
    sigemptyset(&set);
    for (int s : signals) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsBlockedHere() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsBlockedHere(const SignalsBlockedHere&) = delete;
  SignalsBlockedHere& operator=(const SignalsBlockedHere&) = delete;

 private:
  sigset_t previous_;
};

// On another thread (with no signal blocked): runs `action` once thread
// `tid` is waiting; if that wait has not ended (finish()) within 10 s, runs
// `unstick` so that a broken wake-up fails the test instead of hanging it.
class WhenWaiting {
 public:
  WhenWaiting(
      pid_t tid, std::function<void()> action, std::function<void()> unstick = [] {})
      : thread_([this, tid, action = std::move(action), unstick = std::move(unstick)] {
          sigset_t none;
          sigemptyset(&none);
          pthread_sigmask(SIG_SETMASK, &none, nullptr);
          auto deadline = std::chrono::steady_clock::now() + 10s;
          while (!thread_is_waiting(tid) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
          }
          action();
          deadline = std::chrono::steady_clock::now() + 10s;
          while (!finished_.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
          if (!finished_.load()) unstick();
        }) {}
  ~WhenWaiting() {
    finish();
    thread_.join();
  }
  WhenWaiting(const WhenWaiting&) = delete;
  WhenWaiting& operator=(const WhenWaiting&) = delete;
  void finish() { finished_.store(true); }

 private:
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace tvg::testing
