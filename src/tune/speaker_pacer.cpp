// One clock reading per pass, as the clock pacer does, plus the divisor the
// engine reached, handed on when it differs from the one sounding. The seam
// behind it is platform's (the console's tone ioctl, the input device).
#include "tune/speaker_pacer.hpp"

#include "tune/tick_time.hpp"

namespace tvg {

bool SpeakerPacer::begin(DeviceWaits& waits) {
  tick_zero_ns_ = waits.now_ns() - tick_start_ns(engine_.next_heard_tick());
  return true;
}

bool SpeakerPacer::play(DeviceWaits& waits) {
  engine_.advance_to(tick_at_ns(waits.now_ns() - tick_zero_ns_));
  // The end of playback leaves the engine's divisor silent.
  hand(engine_.divisor());
  if (engine_.playing()) waits.sleep_until(tick_zero_ns_ + tick_start_ns(engine_.next_change_tick()));
  return true;
}

void SpeakerPacer::hand(std::uint16_t divisor) {
  if (divisor == sounding_) return;
  sounding_ = divisor;
  generator_.sound(divisor);
}

}  // namespace tvg
