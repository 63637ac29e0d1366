// A few fixed slots of lock-free atomics, one per burst in progress: a slot
// is filled while its state says "filling" and read by the handler only
// while it says "armed", so the handler never sees half an undo. The file
// channels (files/channels.cpp) decide what the undo is; this file keeps it
// and, in the handler, applies it.
#include "platform/host/crash_undo.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace tvg::crash_undo {
namespace {

enum State : int { kFree, kFilling, kArmed };

struct Slot {
  std::atomic<int> state{kFree};
  std::atomic<int> fd{-1};
  std::atomic<std::uint64_t> position{0};
  std::atomic<std::uint64_t> length{0};
  std::atomic<std::uint64_t> reach{0};
  std::atomic<std::size_t> old_count{0};
  std::atomic<char> old_bytes[kCrashUndoBytes]{};
};

// The handler reads them, so none may hide a lock.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<char>::is_always_lock_free);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
static_assert(std::atomic<std::size_t>::is_always_lock_free);

// The program bursts on one channel at a time; a few more slots cost nothing.
constexpr std::size_t kSlots = 4;
Slot slots[kSlots];

void fill(Slot& slot, int fd, const CrashUndo& undo) {
  slot.state.store(kFilling);
  slot.fd.store(fd);
  slot.position.store(undo.position);
  slot.length.store(undo.length);
  slot.reach.store(undo.reach);
  const std::size_t count = undo.old_bytes.size() < kCrashUndoBytes ? undo.old_bytes.size() : kCrashUndoBytes;
  for (std::size_t i = 0; i < count; ++i)
    slot.old_bytes[i].store(undo.old_bytes[i], std::memory_order_relaxed);
  slot.old_count.store(count);
  slot.state.store(kArmed, std::memory_order_release);
}

bool write_all_at(int fd, const char* bytes, std::size_t count, std::uint64_t offset) noexcept {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool arm(int fd, const CrashUndo& undo) {
  for (Slot& slot : slots) {
    if (slot.state.load() != kArmed || slot.fd.load() != fd) continue;
    if (slot.position.load() == undo.position && slot.length.load() == undo.length) {
      slot.reach.store(undo.reach);
    } else {
      fill(slot, fd, undo);
    }
    return true;
  }
  for (Slot& slot : slots) {
    int free = kFree;
    if (!slot.state.compare_exchange_strong(free, kFilling)) continue;
    fill(slot, fd, undo);
    return true;
  }
  return false;
}

void disarm(int fd) {
  for (Slot& slot : slots) {
    if (slot.state.load() == kArmed && slot.fd.load() == fd) slot.state.store(kFree);
  }
}

// The channels' undo (FileChannels::undo_writes) by the same rule
// (undo_cut), with the reach standing in for the exact end of the writes,
// which a write that the signal cut short has not reported.
void apply_from_handler() noexcept {
  for (Slot& slot : slots) {
    if (slot.state.load(std::memory_order_acquire) != kArmed) continue;
    const int fd = slot.fd.load();
    const std::uint64_t position = slot.position.load();
    const std::uint64_t length = slot.length.load();
    const std::uint64_t reach = slot.reach.load();
    const std::size_t count = slot.old_count.load();
    char old_bytes[kCrashUndoBytes] = {};
    for (std::size_t i = 0; i < count; ++i) old_bytes[i] = slot.old_bytes[i].load(std::memory_order_relaxed);

    struct stat status {};
    const bool ends_within_reach =
        ::fstat(fd, &status) == 0 && static_cast<std::uint64_t>(status.st_size) <= reach;
    const bool put_back = write_all_at(fd, old_bytes, count, position);
    // Nothing more can be done about a failure inside the handler.
    if (ends_within_reach) {
      const auto cut = undo_cut(put_back, static_cast<std::uint64_t>(status.st_size), position, length);
      if (cut) (void)::ftruncate(fd, static_cast<off_t>(*cut));
    }
    (void)::fsync(fd);
    slot.state.store(kFree);
  }
}

}  // namespace tvg::crash_undo
