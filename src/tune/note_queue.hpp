// The note queue and the playback state shared by the main flow (producer)
// and the audio thread (consumer). Single producer, single consumer; every
// shared field is one atomic word, so neither side ever takes a lock.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "tune/ports.hpp"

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

class NoteQueue {
 public:
  static constexpr std::size_t kCapacity = 38;

  NoteQueue() = default;
  // `main_flow` is told whenever the busy state, the completion rule or the
  // room in a full queue may have changed; the main flow's waits block on it.
  explicit NoteQueue(Waker& main_flow) : main_flow_(&main_flow) {}

  // --- main flow -----------------------------------------------------------

  // Appends one entry and, for a sounding entry, counts it as waiting, in one
  // atomic step. Returns false (and changes nothing) when the queue is full.
  bool append_entry(EntryKind kind, std::uint16_t duration, std::uint16_t divisor);
  // Sets the busy state and wakes the consumer; nothing when already busy.
  void start_playback();
  // At most one sounding entry still to be heard to begin and at most one
  // tick left of the entry now heard.
  bool completion_reached() const;
  bool music_busy() const;
  bool full() const { return size() == kCapacity; }
  // Asks for the end of all playback: queue emptied, counts zeroed, busy
  // cleared. With a consumer attached it is the consumer that does it, and
  // the main flow waits for stop_done(); without one it is done at once.
  // Returns the request's number.
  std::uint32_t request_stop();
  bool stop_done(std::uint32_t request) const;

  // Counts the ticks after which the completion rule held, so that a wait
  // that wakes late still sees a rule that held for one tick only.
  std::uint32_t completion_count() const { return completion_count_.load(); }

  // --- either side (reads only) ---------------------------------------------

  std::size_t size() const;
  std::uint32_t waiting_count() const;
  std::uint32_t remaining_ticks() const { return remaining_.load(); }

  // --- consumer (audio thread) ----------------------------------------------

  // A consumer that services stop requests, woken by start_playback and
  // request_stop. Without one, request_stop empties the queue itself.
  void attach_consumer(Waker& consumer) { consumer_.store(&consumer); }
  void detach_consumer() { consumer_.store(nullptr); }

  // Takes the first entry off the queue (the waiting count drops for a
  // sounding entry, which counts as taken but unheard until
  // note_heard_start); wakes the main flow when this made room in a full
  // queue.
  std::optional<NoteEntry> take_entry();
  // A sounding entry taken earlier is now heard to begin.
  void note_heard_start() { taken_unheard_.fetch_sub(1); }
  // Sounding entries taken but not yet heard to begin.
  std::uint32_t taken_unheard() const { return taken_unheard_.load(); }
  void set_remaining_ticks(std::uint32_t ticks) { remaining_.store(ticks); }
  // The tick handler found the queue empty: clears the busy state unless an
  // entry arrived meanwhile. Returns true when playback really stopped.
  bool try_finish_playback();
  // Records that the completion rule held after a tick; `first` when it did
  // not hold after the tick before, which wakes the main flow.
  void note_completion(bool first);

  std::uint32_t stop_generation() const { return stop_request_.load(); }
  std::uint32_t stop_acknowledged() const { return stop_ack_.load(); }
  // Carries out the stop request `generation`: empties the queue, zeroes the
  // counts, clears busy and acknowledges.
  void complete_stop(std::uint32_t generation);

 private:
  static constexpr std::uint32_t kIndexModulus = 2 * kCapacity;
  static std::uint32_t tail_of(std::uint64_t word) { return static_cast<std::uint32_t>(word); }
  static std::uint32_t waiting_of(std::uint64_t word) { return static_cast<std::uint32_t>(word >> 32); }
  void wake_main();
  void wake_consumer();

  std::array<NoteEntry, kCapacity> slots_{};
  // Low half: tail index (mod 2 x capacity); high half: the waiting count.
  // One word, so that an append and its count are seen together.
  std::atomic<std::uint64_t> tail_and_waiting_{0};
  std::atomic<std::uint32_t> head_{0};
  std::atomic<std::uint32_t> remaining_{0};
  // Sounding entries rendered but not yet heard to begin: to the main flow
  // they still wait.
  std::atomic<std::uint32_t> taken_unheard_{0};
  std::atomic<bool> busy_{false};
  Waker* const main_flow_ = nullptr;
  std::atomic<Waker*> consumer_{nullptr};
  std::atomic<std::uint32_t> stop_request_{0};
  std::atomic<std::uint32_t> stop_ack_{0};
  std::atomic<std::uint32_t> completion_count_{0};
};

}  // namespace tvg
