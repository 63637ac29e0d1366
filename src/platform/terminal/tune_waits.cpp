// One tune wait: a poll on the hub's event and pipe and on the keyboard's
// input (signals.cpp); what was typed goes to the keyboard's decoder
// (keyboard.cpp), which acts on the suspend key and the answers and keeps
// the keys.
#include "platform/terminal/tune_waits.hpp"

#include "platform/host/signals.hpp"
#include "platform/terminal/keyboard.hpp"

namespace tvg {

void TuneWaits::notify() { signals_.notify(); }

void TuneWaits::throw_if_terminating() { signals_.throw_if_terminating(); }

void TuneWaits::wait() {
  if (!watching_input_) {
    signals_.wait();
    return;
  }
  if (signals_.wait_or_input(keys_.input_fd())) watching_input_ = keys_.take_typed();
}

}  // namespace tvg
