// The thread of a tone output, the same for every output: it runs the
// output's loop (tune/tone_loop) over its device, and while no tune plays it
// writes nothing and sleeps until the main flow starts a playback or asks
// for a stop. Each output holds one, declared after its device and engine.
// The thread blocks the asynchronous signals (worker_thread.hpp), and no
// call it makes waits without bound: a device's calls that a sound server
// may leave unanswered go through a deadline thread (audio_alsa), so a stop
// or the end is carried out within a bounded time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/sound/clock.hpp"
#include "tune/tick_engine.hpp"
#include "tune/tone_loop.hpp"
#include "tune/tone_output.hpp"

namespace tvg {

class ToneThread final : private DeviceWaits, private Waker {
 public:
  // Attaches to the engine's queue as its consumer and starts the thread;
  // `takeover` keeps the tune's time when `device` is lost. The engine and
  // both devices must outlive this object. The thread runs by `clock`.
  ToneThread(TickEngine& engine, ToneDevice& device, ToneDevice& takeover,
             std::unique_ptr<ThreadClock> clock = std::make_unique<MonotonicClock>());
  // Ends and joins the thread, then detaches from the queue.
  ~ToneThread() override;
  ToneThread(const ToneThread&) = delete;
  ToneThread& operator=(const ToneThread&) = delete;

 private:
  void run();

  // The clock's; a start, a stop or the end cuts a sleep short.
  std::uint64_t now_ns() override { return clock_->now_ns(); }
  void sleep_until(std::uint64_t deadline_ns) override { clock_->sleep_until(deadline_ns); }
  bool stop_asked() const override;
  // From the main flow: a playback started, a stop asked, or the end.
  void notify() override { clock_->wake(); }

  TickEngine& engine_;
  ToneLoop loop_;
  std::unique_ptr<ThreadClock> clock_;
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

}  // namespace tvg
