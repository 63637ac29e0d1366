// What the tests see inside a tune player: its queue (and the busy state
// that beep waits on) and its settings.
#pragma once

#include "tune/music_interpreter.hpp"
#include "tune/note_queue.hpp"
#include "tune/tune_player.hpp"

namespace tvg::test {

struct TunePlayerProbe {
  static const NoteQueue& queue(const TunePlayer& player) { return player.queue_; }
  static const MusicSettings& settings(const TunePlayer& player) { return player.interpreter_.settings(); }
};
inline const NoteQueue& queue_of(const TunePlayer& player) { return TunePlayerProbe::queue(player); }
inline const MusicSettings& settings_of(const TunePlayer& player) {
  return TunePlayerProbe::settings(player);
}
inline bool music_busy(const TunePlayer& player) { return queue_of(player).status.busy(); }

}  // namespace tvg::test
