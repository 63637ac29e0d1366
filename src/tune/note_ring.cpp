// A ring of 38 entries indexed modulo 76, so that full and empty differ; the
// tail and the waiting count share one 64-bit atomic. The status of the
// playback around it is playback_status's; who wakes whom, playback_wakes'.
#include "tune/note_ring.hpp"

#include <cassert>

namespace tvg {

namespace {
constexpr std::uint64_t kOneWaiting = std::uint64_t{1} << 32;
}

std::size_t NoteRing::size() const {
  const std::uint32_t head = head_.load();
  const std::uint32_t tail = tail_of(tail_and_waiting_.load());
  return (tail + kIndexModulus - head) % kIndexModulus;
}

bool NoteRing::append_entry(EntryKind kind, std::uint16_t duration, std::uint16_t divisor) {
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

std::optional<NoteEntry> NoteRing::take_entry(bool* made_room) {
  const std::uint32_t head = head_.load();
  const std::uint32_t tail = tail_of(tail_and_waiting_.load());
  if (head == tail) return std::nullopt;
  if (made_room != nullptr) *made_room = (tail + kIndexModulus - head) % kIndexModulus == kCapacity;
  const NoteEntry entry = slots_[head % kCapacity];
  head_.store((head + 1) % kIndexModulus);
  return entry;
}

void NoteRing::clear() {
  const std::uint32_t tail = tail_of(tail_and_waiting_.load());
  head_.store(tail);
  tail_and_waiting_.store(tail);
}

}  // namespace tvg
