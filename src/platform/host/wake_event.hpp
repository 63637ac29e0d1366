// The descriptors that end a poll: an eventfd one thread writes to wake
// another (the audio thread wakes the main flow's tune waits, the main flow
// wakes the sleeping audio thread), and a timerfd that becomes readable at
// a time of the monotonic clock, to the nanosecond.
#pragma once

#include <cstdint>

namespace tvg {

class WakeEvent {
 public:
  // Throws std::system_error when no eventfd can be made.
  WakeEvent();
  ~WakeEvent();
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;

  // Readable from the first notify() until the next drain().
  int fd() const { return fd_; }
  void notify() noexcept;
  // Call it before looking at what the waiter watches, so that a change
  // made after the look leaves the descriptor readable for the next poll.
  void drain() noexcept;

 private:
  int fd_;
};

// CLOCK_MONOTONIC now, in nanoseconds: the time WakeTimer is armed in.
std::uint64_t monotonic_now_ns() noexcept;

class WakeTimer {
 public:
  // Throws std::system_error when no timerfd can be made.
  WakeTimer();
  ~WakeTimer();
  WakeTimer(const WakeTimer&) = delete;
  WakeTimer& operator=(const WakeTimer&) = delete;

  // Readable from `deadline_ns` (CLOCK_MONOTONIC) on, at once if it has
  // passed; a new deadline replaces the old and clears its expiry.
  int fd() const { return fd_; }
  void arm_at(std::uint64_t deadline_ns) noexcept;
  // Takes a passed expiry in, so that the descriptor polls again as armed.
  void clear() noexcept;

 private:
  int fd_;
};

}  // namespace tvg
