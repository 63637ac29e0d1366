// The tune player's waits on a terminal whose keys are read: the signal
// hub's waits, also ended by typed bytes, which the keyboard takes in at
// once. So the terminal's answers to the start-up queries and the suspend
// key act while a tune plays; every other key waits, queued, for the next
// line.
#pragma once

#include "tune/ports.hpp"

namespace tvg {

class SignalHub;
class TerminalKeys;

class TuneWaits final : public WaitPort {
 public:
  // Both must outlive the waits.
  TuneWaits(SignalHub& signals, TerminalKeys& keys) : signals_(signals), keys_(keys) {}

  void notify() override;  // from the audio thread: the hub's event
  void throw_if_terminating() override;
  void wait() override;

 private:
  SignalHub& signals_;
  TerminalKeys& keys_;
  bool watching_input_ = true;  // false once the terminal has hung up
};

}  // namespace tvg
