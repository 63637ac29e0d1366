// What the main flow sees of playback, in one place: whether it is busy, the
// ticks left of the entry being heard, the sounding entries taken but not
// yet heard to begin, and how often the completion rule has held. The audio
// side writes it as ticks are heard (tick_engine); every field is one
// atomic word, so neither side ever takes a lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "tune/note_ring.hpp"

namespace tvg {

namespace test {
struct PlaybackStatusProbe;
}

class PlaybackStatus {
 public:
  // The status of the playback of `notes`.
  explicit PlaybackStatus(const NoteRing& notes) : notes_(notes) {}

  // --- main flow -----------------------------------------------------------

  // Sets the busy state; true when it was not set (the audio side is then
  // to be woken).
  bool start() {
    bool idle = false;
    return busy_.compare_exchange_strong(idle, true);
  }
  bool busy() const { return busy_.load(); }
  // At most one sounding entry still to be heard to begin and at most one
  // tick left of the entry now heard.
  bool completion_reached() const {
    // The waiting count first: a take raises the unheard count before it
    // lowers the waiting one, so the sum is never seen too small.
    const std::uint32_t waiting = notes_.waiting_count();
    return waiting + taken_unheard_.load() <= 1 && remaining_.load() <= 1;
  }
  // Counts the ticks after which the completion rule held, so that a wait
  // that wakes late still sees a rule that held for one tick only.
  std::uint32_t completion_count() const { return completion_count_.load(); }
  // Sounding entries waiting in the ring or taken and not yet heard.
  std::uint32_t sounding_unheard() const { return notes_.waiting_count() + taken_unheard_.load(); }

  // --- audio side ------------------------------------------------------------

  void note_taken() { taken_unheard_.fetch_add(1); }
  void note_heard_start() { taken_unheard_.fetch_sub(1); }
  void set_remaining_ticks(std::uint32_t ticks) { remaining_.store(ticks); }
  void count_completion() { completion_count_.fetch_add(1); }
  // The end of the playback was heard: busy cleared unless an entry has
  // come meanwhile. True when it really ended.
  bool try_finish();
  // A stop: nothing is taken, left or busy.
  void clear() {
    taken_unheard_.store(0);
    remaining_.store(0);
    busy_.store(false);
  }

 private:
  // The tests' look at the ticks left.
  friend struct test::PlaybackStatusProbe;

  const NoteRing& notes_;
  std::atomic<bool> busy_{false};
  std::atomic<std::uint32_t> remaining_{0};
  std::atomic<std::uint32_t> taken_unheard_{0};
  std::atomic<std::uint32_t> completion_count_{0};
};

}  // namespace tvg
