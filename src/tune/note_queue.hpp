// What the main flow and the audio thread share during playback, each part
// its own class with one job: the ring of entries (note_ring), the status
// the main flow reads (playback_status), stop_music's handshake
// (stop_handshake) and who wakes whom (playback_wakes). Below, the steps
// that change several parts at once.
#pragma once

#include <cstdint>

#include "tune/note_ring.hpp"
#include "tune/playback_status.hpp"
#include "tune/playback_wakes.hpp"
#include "tune/ports.hpp"
#include "tune/stop_handshake.hpp"

namespace tvg {

struct NoteQueue {
  NoteQueue() = default;
  // `main_flow` is woken whenever the busy state, the completion rule, the
  // room in a full ring or a stop may have changed.
  explicit NoteQueue(Waker& main_flow) : wakes(main_flow) {}

  NoteRing notes;
  PlaybackStatus status{notes};
  StopHandshake stop;
  PlaybackWakes wakes;
};

// Main flow: sets the busy state and wakes the consumer; nothing when
// already busy.
void start_playback(NoteQueue& queue);
// Main flow: asks for the end of all playback (ring emptied, status
// cleared). The consumer carries it out, and the main flow waits for
// queue.stop.done(request); without a consumer it is done at once.
std::uint32_t request_stop(NoteQueue& queue);
// Carries out stop request `request`: empties the ring, clears the status,
// acknowledges and wakes the main flow. Nothing is appended meanwhile: the
// main flow is inside stop_music.
void finish_stop(NoteQueue& queue, std::uint32_t request);

}  // namespace tvg
