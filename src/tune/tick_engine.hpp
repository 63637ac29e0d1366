// The consumer half of playback: the tick handler over the note queue, run
// by an audio thread in sample time or by a clock-paced thread. Time is an
// argument: the caller says up to which tick to run.
#pragma once

#include <cstdint>

#include "tune/note_queue.hpp"

namespace tvg {

class TickEngine {
 public:
  explicit TickEngine(NoteQueue& queue) : queue_(queue) {}

  NoteQueue& queue() { return queue_; }

  // Carries out a pending stop_music. Returns true when there was one: the
  // caller then discards whatever sound it still holds.
  bool service_stop();
  // A stop_music waits for service_stop.
  bool stop_pending() const { return queue_.stop_generation() != serviced_stop_; }
  // When idle and the main flow has started playback, begins it: the next
  // tick is tick 0. Returns true when a playback began.
  bool begin_if_started();
  bool playing() const { return playing_; }

  // Runs the tick handler for every tick from next_tick() up to and
  // including `tick`, or until the playback ends.
  void advance_to(std::uint64_t tick);
  std::uint64_t next_tick() const { return next_tick_; }
  // The next tick at which the tone changes or the completion rule may
  // begin to hold. Between now and then the handler only counts down.
  std::uint64_t next_change_tick() const;

  // The divisor now given to the tone generator; kSilentDivisor when
  // nothing sounds.
  std::uint16_t divisor() const { return divisor_; }

 private:
  void run_tick();
  void finish_tick();

  NoteQueue& queue_;
  bool playing_ = false;
  std::uint64_t next_tick_ = 0;
  std::uint32_t remaining_ = 0;
  std::uint16_t divisor_ = kSilentDivisor;
  bool completion_held_ = false;
  std::uint32_t serviced_stop_ = 0;
};

}  // namespace tvg
