// The time a tone thread runs by: a clock, a sleep until a time on it, and
// a wake from another thread that cuts the sleep short. The program's is
// the monotonic clock; a test gives one in virtual time.
#pragma once

#include <cstdint>

#include "platform/host/wake_event.hpp"
#include "tune/tone_output.hpp"

namespace tvg {

class ThreadClock {
 public:
  // The same "never" as a device's sleep.
  static constexpr std::uint64_t kNoDeadline = DeviceWaits::kNoDeadline;

  virtual ~ThreadClock() = default;
  virtual std::uint64_t now_ns() = 0;
  // Returns at `deadline_ns` (never, for kNoDeadline) or sooner once wake()
  // has been called since the last return; it may return early.
  virtual void sleep_until(std::uint64_t deadline_ns) = 0;
  // From any thread.
  virtual void wake() noexcept = 0;
};

// CLOCK_MONOTONIC, with sleeps in poll over an eventfd and a timerfd.
class MonotonicClock final : public ThreadClock {
 public:
  std::uint64_t now_ns() override;
  void sleep_until(std::uint64_t deadline_ns) override;
  void wake() noexcept override { wake_.notify(); }

 private:
  WakeEvent wake_;
  WakeTimer timer_;
};

}  // namespace tvg
