// The monotonic clock (wake_event's reading), and a sleep that polls the
// wake event beside a timer armed at the deadline. The loops that sleep are
// tone_thread's and device_thread's.
#include "platform/sound/clock.hpp"

#include <poll.h>

namespace tvg {

std::uint64_t MonotonicClock::now_ns() { return monotonic_now_ns(); }

void MonotonicClock::sleep_until(std::uint64_t deadline_ns) {
  pollfd fds[2] = {{wake_.fd(), POLLIN, 0}, {timer_.fd(), POLLIN, 0}};
  const bool timed = deadline_ns != kNoDeadline;
  if (timed) timer_.arm_at(deadline_ns);
  // No signal is handled on a tone thread (it blocks them), so the poll ends
  // only for the wake or the timer. An expiry left from a sleep cut short is
  // cleared when the timer is armed again, and unseen meanwhile.
  if (poll(fds, timed ? 2 : 1, -1) > 0 && fds[0].revents != 0) wake_.drain();
}

}  // namespace tvg
