// The clock-paced device: keeps the tune's time by its thread's clock, so
// that play_music and beep wait as long as with sound. Alone it sounds
// nothing: it is the silent output's device and the takeover of an output
// whose device is lost. Given a tone generator (the PC speaker), it hands
// it each change of divisor at the tick it comes; such a generator holds
// nothing ahead, so the engine renders and hears at once.
#pragma once

#include <cstdint>

#include "tune/note_queue.hpp"
#include "tune/tick_engine.hpp"
#include "tune/tone_generator.hpp"
#include "tune/tone_output.hpp"

namespace tvg {

class ClockPacer final : public ToneDevice {
 public:
  explicit ClockPacer(TickEngine& engine, ToneGenerator* generator = nullptr)
      : engine_(engine), generator_(generator) {}

  // The engine's next heard tick begins now.
  bool begin(DeviceWaits& waits) override;
  // Runs the ticks the clock has reached, hands a changed divisor on, then
  // sleeps until the next change.
  bool play(DeviceWaits& waits) override;
  // Nothing is held ahead: what sounds is silenced.
  void discard(DeviceWaits& /*waits*/) override { hand(kSilentDivisor); }

 private:
  // Hands `divisor` to the generator unless it is the one sounding: the
  // generator is written only when the tone changes.
  void hand(std::uint16_t divisor);

  TickEngine& engine_;
  ToneGenerator* generator_;
  // Clock time of the start of tick 0 of the playback under way.
  std::uint64_t tick_zero_ns_ = 0;
  std::uint16_t sounding_ = kSilentDivisor;
};

}  // namespace tvg
