// One atomic word of state, the latest call's start and deadline, an eventfd
// that wakes the watcher and a timerfd that the caller re-arms at each call:
// re-arming wakes nobody, so a caller that keeps answering costs the watcher
// nothing. The watcher polls both, with a timeout only while hurried.
#include "platform/host/call_watch.hpp"

#include <poll.h>

#include <algorithm>

namespace tvg {

void CallWatch::call_begins(std::uint64_t limit_ns) noexcept {
  const std::uint64_t now = monotonic_now_ns();
  since_ns_.store(now);
  deadline_ns_.store(now + limit_ns);
  state_.store((++calls_ << kDoingBits) | kInCall);
  timer_.arm_at(now + limit_ns);
}

bool CallWatch::call_ended() noexcept {
  std::uint64_t expected = (calls_ << kDoingBits) | kInCall;
  return state_.compare_exchange_strong(expected, (calls_ << kDoingBits) | kIdle);
}

void CallWatch::let_go() noexcept {
  // Only between calls, when the watcher has nothing to give up.
  state_.store((calls_ << kDoingBits) | kLetGo);
  wake_.notify();
}

bool CallWatch::watch(const std::function<bool()>& settled, const std::function<bool()>& hurried,
                      std::uint64_t hurried_limit_ns) {
  constexpr std::uint64_t kDoingMask = (std::uint64_t{1} << kDoingBits) - 1;
  for (;;) {
    // Cleared before the look, so that a change after it ends the poll.
    wake_.drain();
    timer_.clear();
    if (settled()) return true;
    std::uint64_t word = state_.load();
    const std::uint64_t doing = word & kDoingMask;
    if (doing == kLetGo) return true;
    if (doing == kGivenUp) return false;
    int timeout_ms = -1;
    if (doing == kInCall) {
      // At least as new as the call the word names: a later call only
      // moves the deadline on, and the exchange below then misses.
      std::uint64_t deadline = deadline_ns_.load();
      const bool hurry = hurried();
      if (hurry) deadline = std::min(deadline, since_ns_.load() + hurried_limit_ns);
      const std::uint64_t now = monotonic_now_ns();
      if (now >= deadline) {
        if (state_.compare_exchange_strong(word, (word & ~kDoingMask) | kGivenUp)) return false;
        continue;  // the call returned meanwhile
      }
      // The timer holds the call's own deadline; a hurried one comes sooner.
      if (hurry) timeout_ms = static_cast<int>((deadline - now + 999'999) / 1'000'000);
    }
    pollfd fds[2] = {{wake_.fd(), POLLIN, 0}, {timer_.fd(), POLLIN, 0}};
    (void)poll(fds, 2, timeout_ms);  // a watcher handles no signal: it blocks them
  }
}

}  // namespace tvg
