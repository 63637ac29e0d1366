// Calls that may never return (into a sound library whose server stops
// answering), made on one thread and watched from another without a wake-up
// per call: the calling thread stamps each call's start and pushes a timer
// ahead, which wakes the watcher only once a call has run past its limit.
// The watcher then gives the calling thread up: nobody waits for it again,
// and if its call ever returns it touches nothing it shared (stay_behind).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/host/wake_event.hpp"

namespace tvg {

class CallWatch {
 public:
  // Throws std::system_error when its descriptors cannot be made.
  CallWatch() = default;

  // --- the calling thread ------------------------------------------------

  // A call begins that may last `limit_ns`.
  void call_begins(std::uint64_t limit_ns) noexcept;
  // The call has returned. False when the caller was given up meanwhile.
  [[nodiscard]] bool call_ended() noexcept;
  // The caller makes no more watched calls: the watcher's wait returns.
  void let_go() noexcept;

  // --- the watcher -------------------------------------------------------

  // Cuts the watcher's wait short, so that it asks its questions again.
  void wake_watcher() noexcept { wake_.notify(); }
  // Waits until `settled()` holds or the caller lets go (true), or gives the
  // caller up once a call has lasted its limit, or `hurried_limit_ns` while
  // `hurried()` holds (false; at once if it was given up before). Both are
  // asked first and after each wake: whoever changes what they look at
  // wakes the watcher.
  bool watch(const std::function<bool()>& settled, const std::function<bool()>& hurried,
             std::uint64_t hurried_limit_ns);

 private:
  // The state is one word: the number of the latest call and what the
  // caller is doing, so that a give-up meant for one call never hits the next.
  enum Doing : std::uint64_t { kIdle = 0, kInCall = 1, kGivenUp = 2, kLetGo = 3 };
  static constexpr std::uint64_t kDoingBits = 2;

  std::atomic<std::uint64_t> state_{kIdle};
  // The latest call's start and its end by its own limit, stored before the
  // state names the call.
  std::atomic<std::uint64_t> since_ns_{0};
  std::atomic<std::uint64_t> deadline_ns_{0};
  std::uint64_t calls_ = 0;  // the caller's own count
  WakeEvent wake_;
  WakeTimer timer_;  // armed by the caller at each call's deadline
};

}  // namespace tvg
