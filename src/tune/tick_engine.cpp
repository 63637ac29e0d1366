// The tick handler: one count-down per tick, one entry taken at the tick that
// ends the previous one. The queue it empties is note_queue; turning ticks
// into samples is square_wave's, into clock time the silent output's.
#include "tune/tick_engine.hpp"

namespace tvg {

bool TickEngine::service_stop() {
  const std::uint32_t generation = queue_.stop_generation();
  if (generation == serviced_stop_) return false;
  // Without a consumer thread the main flow has emptied the queue itself.
  if (queue_.stop_acknowledged() != generation) queue_.complete_stop(generation);
  serviced_stop_ = generation;
  playing_ = false;
  remaining_ = 0;
  divisor_ = kSilentDivisor;
  completion_held_ = false;
  return true;
}

bool TickEngine::begin_if_started() {
  if (playing_ || !queue_.music_busy()) return false;
  playing_ = true;
  next_tick_ = 0;
  remaining_ = 0;
  divisor_ = kSilentDivisor;
  completion_held_ = false;
  return true;
}

void TickEngine::advance_to(std::uint64_t tick) {
  while (playing_ && next_tick_ <= tick) run_tick();
}

std::uint64_t TickEngine::next_change_tick() const {
  if (!playing_ || next_tick_ == 0 || remaining_ == 0) return next_tick_;
  const std::uint64_t last = next_tick_ - 1;
  // The count reaching 1 matters only when at most one sounding entry waits;
  // the main flow can only add to the waiting count meanwhile.
  if (remaining_ >= 2 && queue_.waiting_count() <= 1) return last + remaining_ - 1;
  return last + remaining_;
}

void TickEngine::run_tick() {
  if (remaining_ != 0) {
    --remaining_;
    if (remaining_ != 0) {
      finish_tick();
      return;
    }
  }
  auto entry = queue_.take_entry();
  if (!entry && !queue_.try_finish_playback()) entry = queue_.take_entry();
  if (!entry) {
    playing_ = false;
    remaining_ = 0;
    divisor_ = kSilentDivisor;
    completion_held_ = false;
    ++next_tick_;
    return;
  }
  remaining_ = entry->duration;
  divisor_ = entry->divisor;
  finish_tick();
}

void TickEngine::finish_tick() {
  queue_.set_remaining_ticks(remaining_);
  const bool holds = queue_.waiting_count() <= 1 && remaining_ <= 1;
  if (holds) queue_.note_completion(!completion_held_);
  completion_held_ = holds;
  ++next_tick_;
}

}  // namespace tvg
