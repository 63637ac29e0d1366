// The silent tone output: keeps the tune's time by the monotonic clock where
// no sound device opens, so play_music and beep wait as long as with sound.
#pragma once

#include <atomic>
#include <string_view>
#include <thread>

#include "tune/note_queue.hpp"
#include "tune/tick_engine.hpp"
#include "tune/tone_output.hpp"

namespace tvg {

class SilentToneOutput final : public ToneOutput {
 public:
  explicit SilentToneOutput(NoteQueue& queue);
  ~SilentToneOutput() override;
  SilentToneOutput(const SilentToneOutput&) = delete;
  SilentToneOutput& operator=(const SilentToneOutput&) = delete;

  std::string_view kind() const override { return "silent"; }

 private:
  TickEngine engine_;
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

// Runs `engine` by the monotonic clock until `quit` is set: sleeps while no
// tune plays, and during a tune until the next change, at most one period.
// A playback under way goes on from its next tick. The ALSA output falls
// back to this when its device fails for good.
void pace_silently(TickEngine& engine, const std::atomic<bool>& quit);

}  // namespace tvg
