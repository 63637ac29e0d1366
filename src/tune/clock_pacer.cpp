// One clock reading per pass: the engine runs to the tick begun last, the
// divisor it reached goes to the generator when it differs from the one
// sounding, then the device sleeps until the engine's next change. The
// clock and the sleep are the thread's (DeviceWaits); tick_time converts
// between the two.
#include "tune/clock_pacer.hpp"

#include "tune/tick_time.hpp"

namespace tvg {

bool ClockPacer::begin(DeviceWaits& waits) {
  // A takeover goes on from the tick heard last: what a lost device had
  // rendered beyond it is kept, unheard, and passes in silence.
  tick_zero_ns_ = waits.now_ns() - tick_start_ns(engine_.next_heard_tick());
  return true;
}

bool ClockPacer::play(DeviceWaits& waits) {
  engine_.advance_to(tick_at_ns(waits.now_ns() - tick_zero_ns_));
  // The end of playback leaves the engine's divisor silent.
  hand(engine_.divisor());
  if (engine_.playing()) waits.sleep_until(tick_zero_ns_ + tick_start_ns(engine_.next_change_tick()));
  return true;
}

void ClockPacer::hand(std::uint16_t divisor) {
  if (generator_ == nullptr || divisor == sounding_) return;
  sounding_ = divisor;
  generator_->sound(divisor);
}

}  // namespace tvg
