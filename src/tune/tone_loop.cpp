// The state of one output's loop: the device in use and whether it still
// holds sound. The engine does the ticks (tick_engine); the device sounds
// them and does its own waiting; the thread around the loop is platform's.
#include "tune/tone_loop.hpp"

namespace tvg {

bool ToneLoop::pass(DeviceWaits& waits) {
  if (engine_.service_stop() && device_holds_tune_) {
    device_->discard();  // silence at once
    device_holds_tune_ = false;
  }
  if (engine_.playing()) {
    if (!device_->play(waits)) take_over(waits);
    return true;
  }
  if (device_holds_tune_) {
    device_->discard();  // the end has been heard: what is left is silence
    device_holds_tune_ = false;
    return true;
  }
  if (engine_.begin_if_started()) {
    if (device_->begin(waits)) {
      device_holds_tune_ = true;
    } else {
      take_over(waits);
    }
    return true;
  }
  return false;
}

void ToneLoop::take_over(DeviceWaits& waits) {
  device_->discard();
  device_ = &takeover_;
  // A playback under way goes on from its next tick.
  device_holds_tune_ = engine_.playing() && takeover_.begin(waits);
}

}  // namespace tvg
