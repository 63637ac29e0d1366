// The key sources' waits: the signal hub's wait on the input descriptor
// (signals.cpp), until the nearer of two deadlines: the idle limit's and,
// while a lone ESC waits for its silence, the ESC's. The decoder
// (key_decoder.cpp) names the keys and finds the terminal's answers; the
// hub holds the flags read here.
#include "platform/terminal/keyboard.hpp"

#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>

#include "base/errors.hpp"
#include "base/idle_timeout.hpp"
#include "platform/host/signals.hpp"
#include "platform/terminal/terminal.hpp"

namespace tvg {

namespace {

using Clock = std::chrono::steady_clock;

// The end of the idle limit counted from now, or none.
Deadline idle_deadline(IdleLimit limit) {
  return limit > IdleLimit::zero() ? Clock::now() + limit : kNoDeadline;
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
  (void)fill(kAtOnce);
  return !hung_up_;
}

WaitEnd TerminalKeys::fill(Deadline deadline) {
  const WaitEnd end = signals_.wait_until(terminal_.input_fd(), deadline);
  if (end == WaitEnd::hung_up) hung_up_ = true;
  if (end != WaitEnd::readable) return end;
  char buffer[256];
  const ssize_t n = ::read(terminal_.input_fd(), buffer, sizeof buffer);
  if (n > 0) {
    take_bytes(buffer, static_cast<std::size_t>(n));
    return WaitEnd::readable;
  }
  // Taken by another reader of a shared non-blocking input: nothing came.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return WaitEnd::woken;
  hung_up_ = true;  // the end of the input, or a read error
  return WaitEnd::hung_up;
}

Key TerminalKeys::read_key() {
  if (!resuming_) {
    idle_end_ = idle_deadline(idle_limit_);
    escape_deadline_ = kNoDeadline;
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
    if (decoder_.holding_escape() && escape_deadline_ == kNoDeadline)
      escape_deadline_ = Clock::now() + escape_silence;
    const Deadline deadline = std::min(idle_end_, escape_deadline_);
    switch (fill(deadline)) {
      case WaitEnd::readable:
        // New bytes: the silences start again.
        idle_end_ = idle_deadline(idle_limit_);
        escape_deadline_ = kNoDeadline;
        break;
      case WaitEnd::deadline:
        if (deadline != escape_deadline_) throw IdleTimeout{};
        decoder_.flush();
        escape_deadline_ = kNoDeadline;
        break;
      case WaitEnd::hung_up:
      case WaitEnd::woken: break;  // looked at above
    }
  }
}

bool TerminalKeys::key_waiting() {
  if (signals_.pending_termination() != 0 || signals_.interrupt_pending() || hung_up_) return true;
  while (!decoder_.has_key() && fill(kAtOnce) == WaitEnd::readable) {
  }
  return decoder_.has_key() || hung_up_;
}

void TerminalKeys::discard_keys() {
  // Read what is there first: the terminal's answers may be among it.
  for (int reads = 0; reads < 64 && fill(kAtOnce) == WaitEnd::readable; ++reads) {
  }
  decoder_.reset();
  tcflush(terminal_.input_fd(), TCIFLUSH);
}

void TerminalKeys::pause_for(std::chrono::milliseconds duration) {
  const Deadline end = Clock::now() + duration;
  for (;;) {
    signals_.throw_if_terminating();
    if (signals_.wait_until(-1, end) == WaitEnd::deadline) return;
  }
}

StreamKeys::StreamKeys(int fd, SignalHub& signals, IdleLimit idle_limit)
    : fd_(fd), signals_(signals), idle_limit_(idle_limit) {}

Key StreamKeys::read_key() {
  const Deadline idle_end = idle_deadline(idle_limit_);
  for (;;) {
    signals_.throw_if_terminating();
    if (signals_.take_interrupt()) return break_key;
    if (ended_) return end_of_input;
    const WaitEnd end = signals_.wait_until(fd_, idle_end);
    if (end == WaitEnd::deadline) throw IdleTimeout{};
    if (end == WaitEnd::woken) continue;
    unsigned char byte = 0;
    const ssize_t n = ::read(fd_, &byte, 1);
    if (n == 1) return Key::of_byte(byte);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;  // a shared non-blocking input
    // End of input, or a read error, which counts as the end; a termination
    // signal that came meanwhile goes first (next turn of the loop).
    ended_ = true;
  }
}

bool StreamKeys::key_waiting() {
  if (signals_.pending_termination() != 0 || signals_.interrupt_pending() || ended_) return true;
  const WaitEnd end = signals_.wait_until(fd_, kAtOnce);
  return end == WaitEnd::readable || end == WaitEnd::hung_up;
}

}  // namespace tvg
