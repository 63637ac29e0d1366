// The ring of note entries between the main flow (which appends) and the
// audio thread (which takes), with the count of sounding entries in it.
// Single producer, single consumer; the tail and the count share one atomic
// word, so that an append and its count are seen together.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tvg {

enum class EntryKind : std::uint8_t { gap = 0, sounding = 1 };

// The divisor that stands for silence.
inline constexpr std::uint16_t kSilentDivisor = 18;

struct NoteEntry {
  EntryKind kind;
  std::uint16_t duration;  // engine ticks, at least 1
  std::uint16_t divisor;   // tone-generator divisor; kSilentDivisor is silence

  friend bool operator==(const NoteEntry&, const NoteEntry&) = default;
};

class NoteRing {
 public:
  static constexpr std::size_t kCapacity = 38;

  // Main flow. Appends one entry and, for a sounding entry, counts it as
  // waiting, in one atomic step. Returns false (and changes nothing) when
  // the ring is full.
  bool append_entry(EntryKind kind, std::uint16_t duration, std::uint16_t divisor);

  // Audio thread. Takes the first entry; `made_room`, when given, says
  // whether the ring was full. A sounding entry still counts as waiting
  // until uncount_sounding(), so that whoever counts it next can do so
  // first and the two counts are never seen too small together.
  std::optional<NoteEntry> take_entry(bool* made_room = nullptr);
  void uncount_sounding() { tail_and_waiting_.fetch_sub(std::uint64_t{1} << 32); }
  // Audio thread, while the main flow appends nothing (it waits for a stop).
  void clear();

  // Either side.
  std::size_t size() const;
  bool full() const { return size() == kCapacity; }
  // Sounding entries appended and not yet uncounted.
  std::uint32_t waiting_count() const { return waiting_of(tail_and_waiting_.load()); }

 private:
  static constexpr std::uint32_t kIndexModulus = 2 * kCapacity;
  static std::uint32_t tail_of(std::uint64_t word) { return static_cast<std::uint32_t>(word); }
  static std::uint32_t waiting_of(std::uint64_t word) { return static_cast<std::uint32_t>(word >> 32); }

  std::array<NoteEntry, kCapacity> slots_{};
  // Low half: tail index (mod 2 x capacity); high half: the waiting count.
  std::atomic<std::uint64_t> tail_and_waiting_{0};
  std::atomic<std::uint32_t> head_{0};
};

}  // namespace tvg
