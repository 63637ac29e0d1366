// The silent device: keeps the tune's time by its thread's clock and sounds
// nothing, so that play_music and beep wait as long as with sound. It is the
// silent output's device and the takeover of an output whose device is lost.
#pragma once

#include <cstdint>

#include "tune/tick_engine.hpp"
#include "tune/tone_output.hpp"

namespace tvg {

class ClockPacer final : public ToneDevice {
 public:
  explicit ClockPacer(TickEngine& engine) : engine_(engine) {}

  // The engine's next heard tick begins now.
  bool begin(DeviceWaits& waits) override;
  // Runs the ticks the clock has reached, then sleeps until the next change.
  bool play(DeviceWaits& waits) override;
  void play_out(DeviceWaits&) override {}
  void discard() override {}

 private:
  TickEngine& engine_;
  // Clock time of the start of tick 0 of the playback under way.
  std::uint64_t tick_zero_ns_ = 0;
};

}  // namespace tvg
