// A ring of 38 entries indexed modulo 76, so that full and empty differ; the
// tail and the waiting count share one 64-bit atomic. The tick handler that
// empties it lives in tick_engine; the waits of the main flow in tune_player,
// woken through the Waker each side was given.
#include "tune/note_queue.hpp"

#include <cassert>

namespace tvg {

namespace {
constexpr std::uint64_t kOneWaiting = std::uint64_t{1} << 32;
}

std::size_t NoteQueue::size() const {
  const std::uint32_t head = head_.load();
  const std::uint32_t tail = tail_of(tail_and_waiting_.load());
  return (tail + kIndexModulus - head) % kIndexModulus;
}

std::uint32_t NoteQueue::waiting_count() const { return waiting_of(tail_and_waiting_.load()); }

bool NoteQueue::append_entry(EntryKind kind, std::uint16_t duration, std::uint16_t divisor) {
  assert(duration >= 1);
  std::uint64_t word = tail_and_waiting_.load();
  const std::uint32_t tail = tail_of(word);
  if ((tail + kIndexModulus - head_.load()) % kIndexModulus == kCapacity) return false;
  slots_[tail % kCapacity] = NoteEntry{kind, duration, divisor};
  const std::uint32_t next_tail = (tail + 1) % kIndexModulus;
  const std::uint64_t added = kind == EntryKind::sounding ? kOneWaiting : 0;
  // Only the consumer changes the word meanwhile (it lowers the count).
  while (!tail_and_waiting_.compare_exchange_weak(
      word, ((word & ~std::uint64_t{0xFFFFFFFF}) + added) | next_tail)) {
  }
  return true;
}

void NoteQueue::start_playback() {
  bool idle = false;
  if (busy_.compare_exchange_strong(idle, true)) wake_consumer();
}

bool NoteQueue::completion_reached() const {
  // The waiting count first: a take raises the unheard count before it
  // lowers the waiting one, so the sum is never seen too small.
  const std::uint32_t waiting = waiting_count();
  return waiting + taken_unheard_.load() <= 1 && remaining_.load() <= 1;
}

bool NoteQueue::music_busy() const { return busy_.load(); }

std::uint32_t NoteQueue::request_stop() {
  const std::uint32_t request = stop_request_.fetch_add(1) + 1;
  if (consumer_.load() == nullptr) {
    complete_stop(request);
  } else {
    wake_consumer();
  }
  return request;
}

bool NoteQueue::stop_done(std::uint32_t request) const {
  return static_cast<std::int32_t>(stop_ack_.load() - request) >= 0;
}

void NoteQueue::wake_consumer() {
  if (Waker* consumer = consumer_.load()) consumer->notify();
}

void NoteQueue::wake_main() {
  if (main_flow_ != nullptr) main_flow_->notify();
}

std::optional<NoteEntry> NoteQueue::take_entry() {
  const std::uint32_t head = head_.load();
  const std::uint32_t tail = tail_of(tail_and_waiting_.load());
  if (head == tail) return std::nullopt;
  const bool was_full = (tail + kIndexModulus - head) % kIndexModulus == kCapacity;
  const NoteEntry entry = slots_[head % kCapacity];
  head_.store((head + 1) % kIndexModulus);
  if (entry.kind == EntryKind::sounding) {
    taken_unheard_.fetch_add(1);
    tail_and_waiting_.fetch_sub(kOneWaiting);
  }
  if (was_full) wake_main();
  return entry;
}

bool NoteQueue::try_finish_playback() {
  remaining_.store(0);
  busy_.store(false);
  if (size() == 0) {
    wake_main();
    return true;
  }
  // An entry came in while we looked: playback goes on. If the main flow has
  // restarted it meanwhile, the busy state is already set again.
  bool idle = false;
  busy_.compare_exchange_strong(idle, true);
  return false;
}

void NoteQueue::note_completion(bool first) {
  completion_count_.fetch_add(1);
  if (first) wake_main();
}

void NoteQueue::complete_stop(std::uint32_t generation) {
  // The main flow is inside stop_music, so nothing is appended meanwhile.
  const std::uint32_t tail = tail_of(tail_and_waiting_.load());
  head_.store(tail);
  tail_and_waiting_.store(tail);
  taken_unheard_.store(0);
  remaining_.store(0);
  busy_.store(false);
  stop_ack_.store(generation);
  wake_main();
}

}  // namespace tvg
