// The start and the stop of playback, the steps that touch the status, the
// handshake and the wakes together; the tick handler that takes entries is
// tick_engine, the waits of the main flow tune_player.
#include "tune/note_queue.hpp"

namespace tvg {

void start_playback(NoteQueue& queue) {
  if (queue.status.start()) queue.wakes.wake_consumer();
}

std::uint32_t request_stop(NoteQueue& queue) {
  const std::uint32_t request = queue.stop.request();
  if (!queue.wakes.wake_consumer()) finish_stop(queue, request);
  return request;
}

void finish_stop(NoteQueue& queue, std::uint32_t request) {
  queue.notes.clear();
  queue.status.clear();
  queue.stop.acknowledge(request);
  queue.wakes.wake_main();
}

}  // namespace tvg
