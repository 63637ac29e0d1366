// One std::thread and a quit flag around the watch of the device thread and
// then the loop over the pacer, sleeping on its clock (platform/sound/
// clock). The loop's passes are tune/tone_loop's.
#include "platform/sound/tone_thread.hpp"

#include "platform/host/worker_thread.hpp"
#include "tune/tone_loop.hpp"

namespace tvg {

ToneThread::ToneThread(TickEngine& engine, ClockPacer& pacer, DeviceThread* device,
                       std::unique_ptr<ThreadClock> clock)
    : engine_(engine), pacer_(pacer), device_(device), clock_(std::move(clock)) {
  thread_ = start_worker_thread([this] { run(); });
  // Only this thread starts playback or asks for a stop, so neither thread
  // can miss a wake from before this.
  engine_.queue().wakes.attach_consumer(*this);
}

ToneThread::~ToneThread() {
  quit_.store(true);
  if (device_ != nullptr) device_->ask_end();
  clock_->wake();
  thread_.join();
  engine_.queue().wakes.detach_consumer();
}

void ToneThread::run() {
  if (device_ != nullptr) device_->watch();
  ToneLoop loop(engine_, pacer_);
  loop.take_over(*this);
  // Every sleep is followed by a pass that looks afresh, so a wake taken by
  // one sleep is never missed; one that comes after it cuts the next short.
  while (!quit_.load()) {
    if (loop.pass(*this) == ToneLoop::Pass::idle) sleep_until(kNoDeadline);
  }
  loop.end(*this);
}

bool ToneThread::stop_asked() const { return quit_.load() || engine_.stop_pending(); }

void ToneThread::notify() {
  if (device_ != nullptr) device_->notify();
  clock_->wake();
}

}  // namespace tvg
