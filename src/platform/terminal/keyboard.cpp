// The key sources' waits: poll() on the input descriptor and the signal
// hub's pipe, its one timeout taken from the nearer of two deadlines: the
// idle limit's and, while a lone ESC waits for its silence, the ESC's.
// The decoder (key_decoder.cpp) names the keys and finds the terminal's
// answers; the hub (signals.cpp) holds the flags read here.
#include "platform/terminal/keyboard.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <limits>

#include "base/errors.hpp"
#include "base/idle_timeout.hpp"
#include "platform/host/signals.hpp"
#include "platform/terminal/terminal.hpp"

namespace tvg {

namespace {

using Clock = std::chrono::steady_clock;

int milliseconds_until(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max()));
}

// The end of the idle limit counted from now, or none (time_point::max()).
Clock::time_point idle_deadline(IdleLimit limit) {
  return limit > IdleLimit::zero() ? Clock::now() + limit : Clock::time_point::max();
}

// poll()'s timeout for the nearer deadline: -1 (none) when it is max().
int poll_timeout(Clock::time_point deadline) {
  return deadline == Clock::time_point::max() ? -1 : milliseconds_until(deadline);
}

// SIGTSTP to the process group, as the terminal sends it: the whole job
// stops (a pipeline, a script that started us). Our handler gives the
// terminal back first and takes it again on SIGCONT, which brings a resize.
void stop_as_the_terminal_would() { (void)::kill(0, SIGTSTP); }

constexpr Key break_key{Key::Kind::break_key};
constexpr Key end_of_input{Key::Kind::end_of_input};

}  // namespace

TerminalKeys::TerminalKeys(PosixTerminal& terminal, SignalHub& signals, Replies replies, IdleLimit idle_limit)
    : terminal_(terminal),
      signals_(signals),
      replies_(std::move(replies)),
      idle_limit_(idle_limit),
      decoder_(terminal.key_decoder_options()) {}

// The suspend character stops the program where it was typed, as the
// terminal's own key would with ISIG set: the bytes before it are decoded
// first (an answer among them is what the stop gives back), those after it
// once the program continues.
void TerminalKeys::take_bytes(const char* bytes, std::size_t length) {
  std::string_view rest(bytes, length);
  const std::optional<char> suspend = terminal_.suspend_character();
  for (std::size_t at = suspend ? rest.find(*suspend) : std::string_view::npos; at != std::string_view::npos;
       at = rest.find(*suspend)) {
    feed(rest.substr(0, at));
    rest.remove_prefix(at + 1);
    stop_as_the_terminal_would();
  }
  feed(rest);
}

void TerminalKeys::feed(std::string_view bytes) {
  decoder_.feed(bytes);
  while (const std::optional<TerminalReply> reply = decoder_.take_reply()) {
    if (replies_) replies_(*reply);
  }
}

int TerminalKeys::input_fd() const { return terminal_.input_fd(); }

bool TerminalKeys::take_typed() {
  (void)fill(0);
  return !hung_up_;
}

bool TerminalKeys::fill(int timeout_ms) {
  pollfd fds[2] = {{terminal_.input_fd(), POLLIN, 0}, {signals_.wake_fd(), POLLIN, 0}};
  if (poll(fds, 2, timeout_ms) <= 0) return false;  // timeout, or EINTR: the caller looks again
  if (fds[1].revents & POLLIN) signals_.drain();
  if (fds[0].revents == 0) return false;
  if (!(fds[0].revents & POLLIN)) {
    hung_up_ = true;  // POLLHUP, POLLERR or POLLNVAL without data
    return false;
  }
  char buffer[256];
  const ssize_t n = ::read(terminal_.input_fd(), buffer, sizeof buffer);
  if (n > 0) {
    take_bytes(buffer, static_cast<std::size_t>(n));
    return true;
  }
  if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) hung_up_ = true;
  return false;
}

Key TerminalKeys::read_key() {
  if (!resuming_) {
    idle_end_ = idle_deadline(idle_limit_);
    escape_deadline_ = Clock::time_point::max();
  }
  resuming_ = false;
  for (;;) {
    signals_.throw_if_terminating();
    if (signals_.take_resize()) {
      // Not a key: the wait for one goes on at the next call.
      resuming_ = true;
      const TerminalSize size = terminal_.read_size();
      return Key::of_resize(size.rows, size.columns);
    }
    if (signals_.take_interrupt()) return break_key;
    if (std::optional<Key> key = decoder_.take_key()) return *key;
    if (hung_up_) {
      // The terminal has gone: the same end as its SIGHUP.
      throw TerminationSignal{SIGHUP};
    }
    if (decoder_.holding_escape() && escape_deadline_ == Clock::time_point::max())
      escape_deadline_ = Clock::now() + escape_silence;
    const Clock::time_point deadline = std::min(idle_end_, escape_deadline_);
    const int timeout = poll_timeout(deadline);
    if (timeout == 0) {
      if (deadline == escape_deadline_) {
        decoder_.flush();
        escape_deadline_ = Clock::time_point::max();
        continue;
      }
      throw IdleTimeout{};
    }
    if (fill(timeout)) {
      // New bytes: the silences start again.
      idle_end_ = idle_deadline(idle_limit_);
      escape_deadline_ = Clock::time_point::max();
    }
  }
}

bool TerminalKeys::key_waiting() {
  if (signals_.pending_termination() != 0 || signals_.interrupt_pending() || hung_up_) return true;
  while (!decoder_.has_key() && fill(0)) {
  }
  return decoder_.has_key() || hung_up_;
}

void TerminalKeys::discard_keys() {
  // Read what is there first: the cursor-shape answer may be among it.
  for (int reads = 0; reads < 64 && fill(0); ++reads) {
  }
  decoder_.reset();
  tcflush(terminal_.input_fd(), TCIFLUSH);
}

void TerminalKeys::pause_for(std::chrono::milliseconds duration) {
  const Clock::time_point deadline = Clock::now() + duration;
  for (;;) {
    signals_.throw_if_terminating();
    const int timeout = milliseconds_until(deadline);
    if (timeout == 0) return;
    pollfd wake{signals_.wake_fd(), POLLIN, 0};
    if (poll(&wake, 1, timeout) > 0 && (wake.revents & POLLIN)) signals_.drain();
  }
}

StreamKeys::StreamKeys(int fd, SignalHub& signals, IdleLimit idle_limit)
    : fd_(fd), signals_(signals), idle_limit_(idle_limit) {}

Key StreamKeys::read_key() {
  const Clock::time_point idle_end = idle_deadline(idle_limit_);
  for (;;) {
    signals_.throw_if_terminating();
    if (signals_.take_interrupt()) return break_key;
    if (ended_) return end_of_input;
    const int timeout = poll_timeout(idle_end);
    if (timeout == 0) throw IdleTimeout{};
    pollfd fds[2] = {{fd_, POLLIN, 0}, {signals_.wake_fd(), POLLIN, 0}};
    if (poll(fds, 2, timeout) <= 0) continue;
    if (fds[1].revents & POLLIN) signals_.drain();
    if (fds[0].revents == 0) continue;
    unsigned char byte = 0;
    const ssize_t n = ::read(fd_, &byte, 1);
    if (n == 1) return Key::of_byte(byte);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // End of input, or a read error, which counts as the end; a termination
    // signal that came meanwhile goes first (next turn of the loop).
    ended_ = true;
  }
}

bool StreamKeys::key_waiting() {
  if (signals_.pending_termination() != 0 || signals_.interrupt_pending() || ended_) return true;
  pollfd p{fd_, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && p.revents != 0;
}

}  // namespace tvg
