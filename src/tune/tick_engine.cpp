// The tick handler: one count-down per tick, one entry taken at the tick that
// ends the previous one, kept in a ring of starts until that tick is heard.
// Both passes hold their entry in play the same way (a Start). The queue it
// empties and the status it keeps are note_queue's; turning ticks into
// samples is square_wave's, into clock time the clock pacer's.
#include "tune/tick_engine.hpp"

#include <algorithm>

namespace tvg {

bool TickEngine::service_stop() {
  const std::uint32_t generation = queue_.stop.latest();
  if (generation == serviced_stop_) return false;
  // Without a consumer thread the main flow has emptied the queue itself.
  if (queue_.stop.acknowledged() != generation) finish_stop(queue_, generation);
  serviced_stop_ = generation;
  end_playback();
  return true;
}

bool TickEngine::begin_if_started() {
  if (playing_ || !queue_.status.busy()) return false;
  end_playback();
  playing_ = true;
  next_tick_ = 0;
  next_heard_tick_ = 0;
  return true;
}

void TickEngine::end_playback() {
  playing_ = false;
  rendered_entry_.reset();
  divisor_ = kSilentDivisor;
  dry_since_.reset();
  first_unheard_ = 0;
  unheard_count_ = 0;
  heard_entry_.reset();
  completion_held_ = false;
}

void TickEngine::render_to(std::uint64_t tick) {
  while (playing_ && next_tick_ <= tick && unheard_count_ < kMaxUnheard) render_tick();
}

std::uint64_t TickEngine::next_render_change_tick() const {
  if (!playing_ || !rendered_entry_) return next_tick_;
  return rendered_entry_->end();
}

std::optional<NoteEntry> TickEngine::take_entry() {
  bool made_room = false;
  const auto entry = queue_.notes.take_entry(&made_room);
  if (entry && entry->kind == EntryKind::sounding) {
    // Counted as taken before it stops counting as waiting.
    queue_.status.note_taken();
    queue_.notes.uncount_sounding();
  }
  if (made_room) queue_.wakes.wake_main();
  return entry;
}

void TickEngine::render_tick() {
  const std::uint64_t tick = next_tick_++;
  if (rendered_entry_ && tick < rendered_entry_->end()) return;
  const auto entry = take_entry();
  if (!entry) {
    if (!dry_since_) dry_since_ = tick;
    rendered_entry_.reset();
    divisor_ = kSilentDivisor;
    return;
  }
  dry_since_.reset();
  divisor_ = entry->divisor;
  rendered_entry_ = Start{tick, entry->duration, entry->kind == EntryKind::sounding};
  unheard_[(first_unheard_ + unheard_count_) % kMaxUnheard] = *rendered_entry_;
  ++unheard_count_;
}

std::optional<std::uint64_t> TickEngine::heard(std::uint64_t tick) {
  if (next_tick_ != 0) {
    tick = std::min(tick, next_tick_ - 1);
    while (playing_ && next_heard_tick_ <= tick) hear_tick(next_heard_tick_++);
  }
  if (!playing_) return std::nullopt;
  return next_heard_change_tick();
}

std::uint64_t TickEngine::next_heard_change_tick() const {
  std::uint64_t change = UINT64_MAX;
  if (unheard_count_ != 0) change = unheard_[first_unheard_].tick;
  if (heard_entry_) {
    const std::uint64_t end = heard_entry_->end();
    // The count reaching 1 matters only when at most one sounding entry is
    // still to be heard; the main flow can only add to that meanwhile.
    const bool rule_may_hold = queue_.status.sounding_unheard() <= 1;
    if (rule_may_hold && end - 1 >= next_heard_tick_) {
      change = std::min(change, end - 1);
    } else if (end >= next_heard_tick_) {
      change = std::min(change, end);
    }
  }
  if (dry_since_) change = std::min(change, std::max(*dry_since_, next_heard_tick_));
  return std::max(change == UINT64_MAX ? next_heard_tick_ : change, next_heard_tick_);
}

void TickEngine::hear_tick(std::uint64_t tick) {
  while (unheard_count_ != 0 && unheard_[first_unheard_].tick <= tick) {
    heard_entry_ = unheard_[first_unheard_];
    first_unheard_ = (first_unheard_ + 1) % kMaxUnheard;
    --unheard_count_;
    if (heard_entry_->sounding) queue_.status.note_heard_start();
  }
  const std::uint64_t entry_end = heard_entry_ ? heard_entry_->end() : 0;
  if (tick >= entry_end) {
    // Nothing sounds in this tick: the queue ran dry when it was rendered.
    if (dry_since_ && unheard_count_ == 0 && tick >= *dry_since_) {
      if (queue_.status.try_finish()) {
        queue_.wakes.wake_main();
        end_playback();
        return;
      }
      // An entry came in as the queue ran dry: the next rendered tick
      // takes it.
      dry_since_.reset();
    }
    queue_.status.set_remaining_ticks(0);
    completion_held_ = false;
    return;
  }
  const auto remaining = static_cast<std::uint32_t>(entry_end - tick);
  queue_.status.set_remaining_ticks(remaining);
  const bool holds = queue_.status.sounding_unheard() <= 1 && remaining <= 1;
  if (holds) {
    queue_.status.count_completion();
    // Only where the rule begins to hold: the main flow's wait looks at the
    // count, so a wake for each tick would add nothing.
    if (!completion_held_) queue_.wakes.wake_main();
  }
  completion_held_ = holds;
}

}  // namespace tvg
