// The tune player as the program uses it: play_music, init_music,
// stop_music and the busy state that beep waits on.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "console/ports.hpp"
#include "tune/music_interpreter.hpp"
#include "tune/note_queue.hpp"
#include "tune/ports.hpp"
#include "tune/tone_output.hpp"

namespace tvg {

namespace test {
struct TunePlayerProbe;
}

class TunePlayer final : public MusicGate {
 public:
  // Opens the tone output over the player's note queue; may return nullptr
  // (no output: nothing ever consumes the queue).
  using OutputOpener = std::function<std::unique_ptr<ToneOutput>(NoteQueue&)>;

  // The player's waits block in `waits`, which its queue notifies.
  TunePlayer(WaitPort& waits, const OutputOpener& open_output);
  ~TunePlayer() override;
  TunePlayer(const TunePlayer&) = delete;
  TunePlayer& operator=(const TunePlayer&) = delete;

  // Music settings to their defaults, resumption cleared, then stop_music.
  void init_music();
  // Interprets `music`, queues its entries, starts playback, and in
  // foreground mode returns once the completion rule holds. Raises run-time
  // error 5 for a bad music string; may throw TerminationSignal while it
  // waits.
  void play_music(std::string_view music);
  // Silences everything at once; harmless when nothing plays. Returns once
  // the audio side has done it; a signal does not cut this wait short.
  void stop_music();
  // beep's wait. May throw TerminationSignal.
  void wait_while_music_busy() override;

 private:
  // The tests' look at the queue, the settings and the output.
  friend struct test::TunePlayerProbe;

  // Waits until `done` holds; throws TerminationSignal when one comes.
  template <typename Condition>
  void wait_until(Condition done);

  WaitPort& waits_;
  NoteQueue queue_;  // before output_: the output's thread uses it to the end
  MusicInterpreter interpreter_;
  std::unique_ptr<ToneOutput> output_;
};

}  // namespace tvg
