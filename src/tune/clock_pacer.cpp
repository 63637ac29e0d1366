// One clock reading per pass: the engine renders and hears the tick begun
// last, the divisor it reached goes to the generator when it differs from
// the one sounding, then the device sleeps until the next change of either
// pass. The clock and the sleep are the thread's (DeviceWaits); tick_time
// converts between the two.
#include "tune/clock_pacer.hpp"

#include <algorithm>
#include <optional>

#include "tune/tick_time.hpp"

namespace tvg {

bool ClockPacer::begin(DeviceWaits& waits) {
  // A takeover goes on from the tick heard last: what a lost device had
  // rendered beyond it is kept, unheard, and passes in silence.
  tick_zero_ns_ = waits.now_ns() - tick_start_ns(engine_.next_heard_tick());
  return true;
}

bool ClockPacer::play(DeviceWaits& waits) {
  // Nothing lies between rendering and hearing: the tick begun last is both.
  const std::uint64_t tick = tick_at_ns(waits.now_ns() - tick_zero_ns_);
  engine_.render_to(tick);
  const std::optional<std::uint64_t> heard_change = engine_.heard(tick);
  // The end of playback leaves the engine's divisor silent.
  hand(engine_.divisor());
  if (heard_change) {
    const std::uint64_t change = std::min(*heard_change, engine_.next_render_change_tick());
    waits.sleep_until(tick_zero_ns_ + tick_start_ns(change));
  }
  return true;
}

void ClockPacer::hand(std::uint16_t divisor) {
  if (generator_ == nullptr || divisor == sounding_) return;
  sounding_ = divisor;
  generator_->sound(divisor);
}

}  // namespace tvg
