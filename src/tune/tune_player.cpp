// One play_music call: interpret until the text is read or the queue is
// full, start playback, wait for room or for completion. Every wait tests
// its condition and then blocks in the wait port, which the audio side
// notifies on each change and a signal also ends; nothing here spins.
#include "tune/tune_player.hpp"

namespace tvg {

TunePlayer::TunePlayer(WaitPort& waits, const OutputOpener& open_output) : waits_(waits), queue_(waits) {
  interpreter_.reset();
  if (open_output) output_ = open_output(queue_);
}

TunePlayer::~TunePlayer() {
  // The output's thread goes first; then nothing consumes the queue.
  output_.reset();
}

template <typename Condition>
void TunePlayer::wait_until(Condition done) {
  for (;;) {
    waits_.throw_if_terminating();
    if (done()) return;
    waits_.wait();
  }
}

void TunePlayer::init_music() {
  interpreter_.reset();
  stop_music();
}

void TunePlayer::play_music(std::string_view music) {
  MusicReader reader(music);
  bool queued_sounding = false;
  for (;;) {
    const auto progress = interpreter_.run(reader, queue_.notes);
    queued_sounding = queued_sounding || progress.appended_sounding;
    if (progress.text_read) break;
    // The queue is full: let the tick handler make room. Playback is
    // (re)started whenever nothing plays, since only playback makes room;
    // start_playback does nothing while it runs.
    wait_until([this] {
      start_playback(queue_);
      return !queue_.notes.full();
    });
  }
  // Entries of this call must not wait behind a playback that ended while
  // the queue was refilled.
  if (queued_sounding) start_playback(queue_);
  if (interpreter_.settings().mode == PlaybackMode::background) return;
  const PlaybackStatus& status = queue_.status;
  const std::uint32_t mark = status.completion_count();
  wait_until([&status, mark] { return status.completion_reached() || status.completion_count() != mark; });
}

void TunePlayer::stop_music() {
  // Not cut short by a signal: every end of the program passes through here,
  // and the audio side answers within one period of its output.
  const std::uint32_t request = request_stop(queue_);
  while (!queue_.stop.done(request)) waits_.wait();
}

void TunePlayer::wait_while_music_busy() {
  wait_until([this] { return !queue_.status.busy(); });
}

}  // namespace tvg
