// What the tests see inside a tune player: its queue, its settings and the
// output it opened.
#pragma once

#include "tune/music_interpreter.hpp"
#include "tune/note_queue.hpp"
#include "tune/tone_output.hpp"
#include "tune/tune_player.hpp"

namespace tvg::test {

struct TunePlayerProbe {
  static const NoteQueue& queue(const TunePlayer& player) { return player.queue_; }
  static const MusicSettings& settings(const TunePlayer& player) { return player.interpreter_.settings(); }
  // nullptr when no output was opened.
  static const ToneOutput* output(const TunePlayer& player) { return player.output_.get(); }
};
inline const NoteQueue& queue_of(const TunePlayer& player) { return TunePlayerProbe::queue(player); }
inline const MusicSettings& settings_of(const TunePlayer& player) {
  return TunePlayerProbe::settings(player);
}
inline const ToneOutput* output_of(const TunePlayer& player) { return TunePlayerProbe::output(player); }

}  // namespace tvg::test
