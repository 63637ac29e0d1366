// The state of one loop: whether its device still holds sound. The engine
// does the ticks (tick_engine); the device sounds them and does its own
// waiting; the threads around the loop, and the hand-over of a lost
// device's playback, are platform's.
#include "tune/tone_loop.hpp"

namespace tvg {

ToneLoop::Pass ToneLoop::pass(DeviceWaits& waits) {
  if (engine_.service_stop() && device_holds_tune_) {
    device_.discard(waits);  // silence at once
    device_holds_tune_ = false;
  }
  if (engine_.playing()) return device_.play(waits) ? Pass::busy : Pass::lost;
  if (device_holds_tune_) {
    device_.discard(waits);  // the end has been heard: what is left is silence
    device_holds_tune_ = false;
    return Pass::busy;
  }
  if (engine_.begin_if_started()) {
    if (!device_.begin(waits)) return Pass::lost;
    device_holds_tune_ = true;
    return Pass::busy;
  }
  return Pass::idle;
}

void ToneLoop::take_over(DeviceWaits& waits) {
  device_holds_tune_ = engine_.playing() && device_.begin(waits);
}

}  // namespace tvg
