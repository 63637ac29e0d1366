// A tone output: a thread that runs the tick engine over a note queue and
// sounds its divisor, or keeps its time in silence. The thread and its loop
// are the same for every output (platform/sound/tone_thread, tune/tone_loop); what
// differs is the device it hands the playing to.
#pragma once

#include <cstdint>

namespace tvg {

// What the player holds of an output: the output serves the note queue from
// its creation, and its thread has ended once it is destroyed.
class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
};

// What a device's waits rely on, given by the thread that runs it: its
// clock, a sleep that a start, a stop or the end of the output cuts short,
// and whether a stop or that end has been asked.
class DeviceWaits {
 public:
  static constexpr std::uint64_t kNoDeadline = UINT64_MAX;

  virtual ~DeviceWaits() = default;
  virtual std::uint64_t now_ns() = 0;
  virtual void sleep_until(std::uint64_t deadline_ns) = 0;
  virtual bool stop_asked() const = 0;
};

// One output's way of sounding the engine, run by its thread.
class ToneDevice {
 public:
  virtual ~ToneDevice() = default;
  // The engine's next tick begins now: a new playback's tick 0, or the next
  // tick of one this device takes over. False: the device is lost.
  virtual bool begin(DeviceWaits& waits) = 0;
  // Runs the engine on and sounds it, returning after about one period of
  // the device, or sooner when a stop is asked. False: the device is lost.
  virtual bool play(DeviceWaits& waits) = 0;
  // Silence at once: whatever the device holds is dropped. Also the end of
  // a playback, once heard: what the device still holds is silence.
  virtual void discard() = 0;
};

}  // namespace tvg
