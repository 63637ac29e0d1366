// The tone output, the same for every device: the tick engine, the device's
// thread (or none), the clock pacer that keeps the tune's time without a
// device, and the output's own thread. Declared in the order they are made;
// they end the other way round: the output's thread first, then the device's
// thread (joined, or left behind), the engine last.
#pragma once

#include <memory>

#include "platform/sound/clock.hpp"
#include "platform/sound/device_thread.hpp"
#include "platform/sound/tone_thread.hpp"
#include "tune/clock_pacer.hpp"
#include "tune/note_queue.hpp"
#include "tune/tick_engine.hpp"
#include "tune/tone_output.hpp"

namespace tvg {

class ThreadedToneOutput final : public ToneOutput {
 public:
  // Plays on the device that `open` opens on the device's thread; without
  // `open`, or when it opens none, keeps the tune's time in silence by
  // `clock`.
  explicit ThreadedToneOutput(NoteQueue& queue, const DeviceOpener& open = {},
                              std::unique_ptr<ThreadClock> clock = std::make_unique<MonotonicClock>());

 private:
  TickEngine engine_;
  std::unique_ptr<DeviceThread> device_;
  ClockPacer pacer_;
  ToneThread thread_;
};

}  // namespace tvg
