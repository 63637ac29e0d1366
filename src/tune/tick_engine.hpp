// The consumer half of playback: the tick handler over the note queue, run
// by an audio thread in sample time or by a clock-paced thread. Time is an
// argument: the caller says up to which tick to run.
//
// A device with a buffer renders ticks before they are heard. The handler
// then runs twice over the same ticks: once as rendered (it takes entries
// and sets the divisor) and once as heard (what the main flow sees: the
// remaining ticks, the completion rule, the end of playback). A renderer
// (square_wave; the clock pacer, which renders and hears at once) drives
// the first pass; the device only reports, by heard(), how far it has been
// heard, and the second pass follows.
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

  // --- rendering -------------------------------------------------------------

  // Runs the handler as rendered up to and including `tick`.
  void render_to(std::uint64_t tick);
  std::uint64_t next_tick() const { return next_tick_; }
  // The queue was found empty when the last tick was rendered.
  bool rendered_dry() const { return dry_since_.has_value(); }
  // The next tick at which the rendered tone may change. Between now and
  // then the handler only counts down.
  std::uint64_t next_render_change_tick() const;
  // The divisor now given to the tone generator; kSilentDivisor when
  // nothing sounds.
  std::uint16_t divisor() const { return divisor_; }

  // --- hearing ---------------------------------------------------------------

  // The device's report: tick `tick` is being heard, so every tick up to it
  // (at most the last one rendered) has been, and the main flow's view
  // follows them. Returns the next tick at which that view may change (an
  // entry heard to begin, the completion rule beginning to hold, the end):
  // the device reports again by then. nullopt once the end of the playback
  // has been heard. Reporting the same tick again hears nothing new.
  std::optional<std::uint64_t> heard(std::uint64_t tick);
  // The tick to be heard next: where a device that takes over goes on.
  std::uint64_t next_heard_tick() const { return next_heard_tick_; }

 private:
  // An entry as one pass has it: where it began and how long it lasts.
  struct Start {
    std::uint64_t tick;
    std::uint32_t duration;
    bool sounding;
    std::uint64_t end() const { return tick + duration; }
  };
  // More than a buffer of the longest device holds (an entry lasts at least
  // one tick, a tick is 1.7 ms).
  static constexpr std::size_t kMaxUnheard = 512;

  // Takes the ring's next entry, counting a sounding one as taken, and
  // wakes the main flow when that made room in a full ring.
  std::optional<NoteEntry> take_entry();
  void render_tick();
  void hear_tick(std::uint64_t tick);
  std::uint64_t next_heard_change_tick() const;
  void end_playback();

  NoteQueue& queue_;
  bool playing_ = false;
  std::uint32_t serviced_stop_ = 0;

  // Rendering: the entry rendered last, until the tick it ends in.
  std::uint64_t next_tick_ = 0;
  std::optional<Start> rendered_entry_;
  std::uint16_t divisor_ = kSilentDivisor;
  // The queue was found empty at this tick and nothing was taken since: the
  // playback ends once it is heard, unless an entry comes first.
  std::optional<std::uint64_t> dry_since_;

  // The entries rendered and not yet heard to begin, oldest first.
  std::array<Start, kMaxUnheard> unheard_{};
  std::size_t first_unheard_ = 0;
  std::size_t unheard_count_ = 0;

  // Hearing: the entry heard last, which may have ended.
  std::uint64_t next_heard_tick_ = 0;
  std::optional<Start> heard_entry_;
  bool completion_held_ = false;
};

}  // namespace tvg
