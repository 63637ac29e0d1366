// The speaker's device: a tone generator that sounds a divisor until told
// another, changed at each tick boundary by the thread's clock. Unlike a
// sound card it holds nothing ahead, so the engine renders and hears at once.
#pragma once

#include <cstdint>

#include "tune/note_queue.hpp"
#include "tune/tick_engine.hpp"
#include "tune/tone_output.hpp"

namespace tvg {

// Where the pacer hands each new divisor: 1,193,180 / divisor Hz from now
// on, kSilentDivisor for off. platform/ gives the console and the input
// device forms.
class ToneGenerator {
 public:
  virtual ~ToneGenerator() = default;
  virtual void sound(std::uint16_t divisor) = 0;
};

class SpeakerPacer final : public ToneDevice {
 public:
  SpeakerPacer(TickEngine& engine, ToneGenerator& generator) : engine_(engine), generator_(generator) {}

  bool begin(DeviceWaits& waits) override;
  // Runs the ticks the clock has reached, hands a changed divisor on, then
  // sleeps until the engine's next change.
  bool play(DeviceWaits& waits) override;
  // Nothing is held ahead: the end of playback has silenced already.
  void play_out(DeviceWaits&) override { hand(kSilentDivisor); }
  void discard() override { hand(kSilentDivisor); }

 private:
  // Hands `divisor` on unless it is the one sounding: the generator is
  // written only when the tone changes.
  void hand(std::uint16_t divisor);

  TickEngine& engine_;
  ToneGenerator& generator_;
  std::uint64_t tick_zero_ns_ = 0;  // clock time of the start of tick 0
  std::uint16_t sounding_ = kSilentDivisor;
};

}  // namespace tvg
