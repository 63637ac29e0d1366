// The output's own thread, the same for every device. With a device, it
// watches the device's thread (device_thread) while that one plays, and
// goes on with the tune on the clock pacer once the device is lost or its
// thread is given up; without one, it keeps the tune's time on the pacer
// from the start. While no tune plays it writes nothing and sleeps until
// the main flow starts a playback or asks for a stop. It blocks the
// asynchronous signals (worker_thread.hpp) and never calls a device.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/sound/clock.hpp"
#include "platform/sound/device_thread.hpp"
#include "tune/clock_pacer.hpp"
#include "tune/ports.hpp"
#include "tune/tick_engine.hpp"
#include "tune/tone_output.hpp"

namespace tvg {

class ToneThread final : private DeviceWaits, private Waker {
 public:
  // Attaches to the engine's queue as its consumer and starts the thread,
  // which runs by `clock`. The engine, the pacer and the device thread
  // (nullptr: none) must outlive this object.
  ToneThread(TickEngine& engine, ClockPacer& pacer, DeviceThread* device, std::unique_ptr<ThreadClock> clock);
  // Asks the end of both threads, joins this one, then detaches from the
  // queue.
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
  void notify() override;

  TickEngine& engine_;
  ClockPacer& pacer_;
  DeviceThread* device_;
  std::unique_ptr<ThreadClock> clock_;
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

}  // namespace tvg
