// One std::thread, an eventfd, a timerfd and a quit flag around the output's
// loop. The loop's passes are tune/tone_loop's; the devices (audio_alsa, the
// clock pacer) sound the ticks; this file only sleeps and reads the clock.
#include "platform/tone_thread.hpp"

#include <poll.h>

#include <ctime>

#include "platform/worker_thread.hpp"

namespace tvg {

ToneThread::ToneThread(TickEngine& engine, ToneDevice& device, ToneDevice& takeover)
    : engine_(engine), loop_(engine, device, takeover) {
  thread_ = start_worker_thread([this] { run(); });
  // Only this thread starts playback or asks for a stop, so the audio thread
  // cannot miss a wake from before this.
  engine_.queue().attach_consumer(*this);
}

ToneThread::~ToneThread() {
  quit_.store(true);
  wake_.notify();
  thread_.join();
  engine_.queue().detach_consumer();
}

void ToneThread::run() {
  // Every sleep is followed by a pass that looks afresh, so a wake taken by
  // one sleep is never missed; one that comes after it cuts the next short.
  while (!quit_.load()) {
    if (!loop_.pass(*this)) sleep_until(kNoDeadline);
  }
  loop_.end();
}

std::uint64_t ToneThread::now_ns() {
  timespec now{};
  (void)clock_gettime(CLOCK_MONOTONIC, &now);  // cannot fail for this clock
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000U + static_cast<std::uint64_t>(now.tv_nsec);
}

void ToneThread::sleep_until(std::uint64_t deadline_ns) {
  pollfd fds[2] = {{wake_.fd(), POLLIN, 0}, {timer_.fd(), POLLIN, 0}};
  const bool timed = deadline_ns != kNoDeadline;
  if (timed) timer_.arm_at(deadline_ns);
  // No signal is handled on this thread (it blocks them), so the poll ends
  // only for the wake or the timer. An expiry left from a sleep cut short is
  // cleared when the timer is armed again, and unseen meanwhile.
  if (poll(fds, timed ? 2 : 1, -1) > 0 && fds[0].revents != 0) wake_.drain();
}

bool ToneThread::stop_asked() const { return quit_.load() || engine_.stop_pending(); }

}  // namespace tvg
