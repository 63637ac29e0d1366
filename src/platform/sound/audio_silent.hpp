// The silent tone output: keeps the tune's time by the monotonic clock where
// no sound device opens, so play_music and beep wait as long as with sound.
#pragma once

#include <memory>

#include "platform/sound/tone_thread.hpp"
#include "tune/clock_pacer.hpp"
#include "tune/note_queue.hpp"
#include "tune/tick_engine.hpp"
#include "tune/tone_output.hpp"

namespace tvg {

class SilentToneOutput final : public ToneOutput {
 public:
  // Keeps time by `clock`.
  explicit SilentToneOutput(NoteQueue& queue,
                            std::unique_ptr<ThreadClock> clock = std::make_unique<MonotonicClock>());

 private:
  TickEngine engine_;
  ClockPacer pacer_;
  ToneThread thread_;  // last: its thread ends before the pacer and engine go
};

}  // namespace tvg
