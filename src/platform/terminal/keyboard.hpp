// The two key sources: the terminal's keyboard (raw bytes through the key
// decoder) and redirected standard input (one byte per key). Both wait in
// the signal hub's wait on their input, so a signal ends any wait, and both
// can end a wait that lasts longer than an idle limit. What they
// find besides keys they report: the key loops act on a resize, the
// terminal's answers go to whoever keeps the terminal's state. While a tune
// plays, its waits hand the terminal's input here too (tune_waits.hpp).
#pragma once

#include <chrono>
#include <functional>

#include "console/key_decoder.hpp"
#include "console/keys.hpp"
#include "platform/host/signals.hpp"

namespace tvg {

class PosixTerminal;

// How long a wait for a key may last with nothing coming in; zero: no limit.
using IdleLimit = std::chrono::milliseconds;

class TerminalKeys final : public KeySource {
 public:
  // Takes each answer of the terminal's as it comes among the typed bytes.
  using Replies = std::function<void(const TerminalReply&)>;

  // `terminal` must read keys (input_fd() >= 0).
  TerminalKeys(PosixTerminal& terminal, SignalHub& signals, Replies replies, IdleLimit idle_limit = {});

  // Waits for a key with no timeout but the idle limit and the short one
  // that tells a lone Esc from the start of a sequence. A SIGINT gives
  // Key::Kind::break_key; SIGWINCH, and the terminal taken back after a
  // stop, give Key::Kind::resize with the terminal's size read again.
  // SIGHUP or SIGTERM throws TerminationSignal, as does the terminal hanging
  // up (SIGHUP). When no byte has come for the idle limit it throws
  // IdleTimeout; a resize does not start that limit again.
  Key read_key() override;
  bool key_waiting() override;
  // Drops the keys already typed (the terminal's queue and the decoder's);
  // the terminal's answers among them go to their taker first. Also the
  // last read before the terminal is given back.
  void discard_keys() override;

  // The key wait's short pause: returns after `duration` unless a
  // termination signal comes first (thrown). Keys typed meanwhile stay, and
  // so does a resize, for the next read_key.
  void pause_for(std::chrono::milliseconds duration);

  // For a wait on something else that also watches the terminal's input:
  // takes in what has been typed, without waiting. The suspend character
  // stops the program there and the terminal's answers go to their taker,
  // as in read_key; the keys stay queued for the next read_key. False once
  // the terminal has hung up (its input would end every wait; read_key
  // reports it).
  int input_fd() const;
  bool take_typed();

  static constexpr std::chrono::milliseconds escape_silence{50};

 private:
  // Reads what the terminal has, waiting until `deadline` at most: readable
  // when bytes were read and taken in.
  WaitEnd fill(Deadline deadline);
  void take_bytes(const char* bytes, std::size_t length);
  void feed(std::string_view bytes);

  PosixTerminal& terminal_;
  SignalHub& signals_;
  Replies replies_;
  IdleLimit idle_limit_;
  KeyDecoder decoder_;
  bool hung_up_ = false;
  // A read_key that gave a resize leaves its silences here for the next.
  bool resuming_ = false;
  Deadline idle_end_;
  Deadline escape_deadline_;
};

class StreamKeys final : public KeySource {
 public:
  StreamKeys(int fd, SignalHub& signals, IdleLimit idle_limit = {});

  // One byte per read: Key::of_byte, Key::Kind::end_of_input at the end (and
  // ever after); a read error counts as the end unless a termination signal
  // is pending, which is thrown first. SIGINT gives Key::Kind::break_key.
  // No byte for the idle limit throws IdleTimeout, as on a terminal.
  Key read_key() override;
  bool key_waiting() override;
  // Redirected input has no keyboard queue: nothing is dropped.
  void discard_keys() override {}

 private:
  int fd_;
  SignalHub& signals_;
  IdleLimit idle_limit_;
  bool ended_ = false;
};

}  // namespace tvg
