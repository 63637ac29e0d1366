// The consumer half of playback: the tick handler over the note queue, run
// by an audio thread in sample time or by a clock-paced thread. Time is an
// argument: the caller says up to which tick to run.
//
// A device with a buffer renders ticks before they are heard. The handler
// then runs twice over the same ticks: once as rendered (it takes entries
// and sets the divisor) and once as heard (what the main flow sees: the
// remaining ticks, the completion rule, the end of playback).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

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
  bool stop_pending() const { return queue_.stop.latest() != serviced_stop_; }
  // When idle and the main flow has started playback, begins it: the next
  // tick is tick 0. Returns true when a playback began.
  bool begin_if_started();
  // Until the end of the playback has been heard.
  bool playing() const { return playing_; }

  // Renders and hears every tick up to and including `tick`: the form of a
  // device with nothing between the two.
  void advance_to(std::uint64_t tick) {
    render_to(tick);
    hear_to(tick);
  }
  // Runs the handler as rendered up to and including `tick`.
  void render_to(std::uint64_t tick);
  // The ticks up to and including `tick` (at most the last one rendered)
  // are being heard: the main flow's view follows them.
  void hear_to(std::uint64_t tick);

  std::uint64_t next_tick() const { return next_tick_; }
  // The queue was found empty when the last tick was rendered.
  bool rendered_dry() const { return dry_since_.has_value(); }
  std::uint64_t next_heard_tick() const { return next_heard_tick_; }
  // The next tick at which the rendered tone may change. Between now and
  // then the handler only counts down.
  std::uint64_t next_render_change_tick() const;
  // The next tick at which what the main flow sees may change: an entry
  // heard to begin, the completion rule beginning to hold, the end.
  std::uint64_t next_heard_change_tick() const;
  // The earlier of the two, for a device that renders and hears together.
  std::uint64_t next_change_tick() const;

  // The divisor now given to the tone generator; kSilentDivisor when
  // nothing sounds.
  std::uint16_t divisor() const { return divisor_; }

 private:
  // An entry as rendered: its first tick, for the heard side to catch up.
  struct Start {
    std::uint64_t tick;
    std::uint32_t duration;
    bool sounding;
  };
  // More than a buffer of the longest device holds (an entry lasts at least
  // one tick, a tick is 1.7 ms).
  static constexpr std::size_t kMaxUnheard = 512;

  // Takes the ring's next entry, counting a sounding one as taken, and
  // wakes the main flow when that made room in a full ring.
  std::optional<NoteEntry> take_entry();
  void render_tick();
  void hear_tick(std::uint64_t tick);
  void end_playback();

  NoteQueue& queue_;
  bool playing_ = false;
  std::uint64_t next_tick_ = 0;
  std::uint32_t remaining_ = 0;
  std::uint16_t divisor_ = kSilentDivisor;
  std::uint32_t serviced_stop_ = 0;
  // The queue was found empty at this tick and nothing was taken since: the
  // playback ends once it is heard, unless an entry comes first.
  std::optional<std::uint64_t> dry_since_;

  // Heard side.
  std::array<Start, kMaxUnheard> unheard_{};
  std::size_t first_unheard_ = 0;
  std::size_t unheard_count_ = 0;
  std::optional<Start> heard_entry_;
  std::uint64_t next_heard_tick_ = 0;
  bool completion_held_ = false;
};

}  // namespace tvg
