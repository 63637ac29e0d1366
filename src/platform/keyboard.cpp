// The key sources' waits: poll() on the input descriptor and the signal
// hub's pipe, with a timeout only while a lone ESC waits for its silence.
// The decoder (key_decoder.cpp) names the keys; the hub (signals.cpp) holds
// the flags acted on here.
#include "platform/keyboard.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include "base/errors.hpp"
#include "platform/signals.hpp"
#include "platform/terminal.hpp"

namespace tvg {

namespace {

using Clock = std::chrono::steady_clock;

int milliseconds_until(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

constexpr Key break_key{Key::Kind::break_key};
constexpr Key end_of_input{Key::Kind::end_of_input};

}  // namespace

TerminalKeys::TerminalKeys(PosixTerminal& terminal, SignalHub& signals, Redraw redraw)
    : terminal_(terminal),
      signals_(signals),
      redraw_(std::move(redraw)),
      decoder_({.utf8 = terminal.utf8(),
                .linux_console = terminal.linux_console(),
                .expect_cursor_style = terminal.awaiting_cursor_shape()}) {}

void TerminalKeys::act_on_signals() {
  signals_.throw_if_terminating();
  if (signals_.take_redraw()) {
    const TerminalSize size = terminal_.read_size();
    if (redraw_) redraw_(size.rows, size.columns);
  }
}

void TerminalKeys::take_bytes(const char* bytes, std::size_t length) {
  decoder_.feed(std::string_view(bytes, length));
  if (const std::optional<int> shape = decoder_.take_cursor_style()) terminal_.set_start_cursor_shape(*shape);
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
  Clock::time_point escape_deadline{};
  bool timing_escape = false;
  for (;;) {
    act_on_signals();
    if (signals_.take_interrupt()) return break_key;
    if (std::optional<Key> key = decoder_.take_key()) return *key;
    if (hung_up_) {
      // The terminal has gone: the same end as its SIGHUP.
      throw TerminationSignal{SIGHUP};
    }
    int timeout = -1;
    if (decoder_.holding_escape()) {
      if (!timing_escape) {
        escape_deadline = Clock::now() + escape_silence;
        timing_escape = true;
      }
      timeout = milliseconds_until(escape_deadline);
      if (timeout == 0) {
        decoder_.flush();
        timing_escape = false;
        continue;
      }
    }
    if (fill(timeout)) timing_escape = false;  // new bytes: the silence starts again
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
    act_on_signals();
    const int timeout = milliseconds_until(deadline);
    if (timeout == 0) return;
    pollfd wake{signals_.wake_fd(), POLLIN, 0};
    if (poll(&wake, 1, timeout) > 0 && (wake.revents & POLLIN)) signals_.drain();
  }
}

StreamKeys::StreamKeys(int fd, SignalHub& signals) : fd_(fd), signals_(signals) {}

Key StreamKeys::read_key() {
  for (;;) {
    signals_.throw_if_terminating();
    if (signals_.take_interrupt()) return break_key;
    if (ended_) return end_of_input;
    pollfd fds[2] = {{fd_, POLLIN, 0}, {signals_.wake_fd(), POLLIN, 0}};
    if (poll(fds, 2, -1) <= 0) continue;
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
