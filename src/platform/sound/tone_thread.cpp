// One std::thread and a quit flag around the output's loop, sleeping on its
// clock (platform/sound/clock). The loop's passes are tune/tone_loop's; the devices
// (audio_alsa, the clock pacer) sound the ticks.
#include "platform/sound/tone_thread.hpp"

#include "platform/host/worker_thread.hpp"

namespace tvg {

ToneThread::ToneThread(TickEngine& engine, ToneDevice& device, ToneDevice& takeover,
                       std::unique_ptr<ThreadClock> clock)
    : engine_(engine), loop_(engine, device, takeover), clock_(std::move(clock)) {
  thread_ = start_worker_thread([this] { run(); });
  // Only this thread starts playback or asks for a stop, so the audio thread
  // cannot miss a wake from before this.
  engine_.queue().wakes.attach_consumer(*this);
}

ToneThread::~ToneThread() {
  quit_.store(true);
  clock_->wake();
  thread_.join();
  engine_.queue().wakes.detach_consumer();
}

void ToneThread::run() {
  // Every sleep is followed by a pass that looks afresh, so a wake taken by
  // one sleep is never missed; one that comes after it cuts the next short.
  while (!quit_.load()) {
    if (!loop_.pass(*this)) sleep_until(kNoDeadline);
  }
  loop_.end();
}

bool ToneThread::stop_asked() const { return quit_.load() || engine_.stop_pending(); }

}  // namespace tvg
