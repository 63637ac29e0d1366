// A tone output: threads that run the tick engine over a note queue and
// sound its divisor on a device, or keep its time in silence. The threads
// and their loop are the same for every device (platform/sound/
// threaded_tone_output, tune/tone_loop); what differs is the device the
// playing is handed to, and the device marks the calls of its own that may
// never return.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

namespace tvg {

class TickEngine;

// What the player holds of an output: the output serves the note queue from
// its creation, and its threads have let the queue go once it is destroyed.
class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
};

// What a device's waits rely on, given by the thread that runs it: its
// clock, a sleep that a start, a stop or the end of the output cuts short,
// whether a stop or that end has been asked, and a watch over the calls
// that may never return.
class DeviceWaits {
 public:
  static constexpr std::uint64_t kNoDeadline = UINT64_MAX;

  virtual ~DeviceWaits() = default;
  virtual std::uint64_t now_ns() = 0;
  virtual void sleep_until(std::uint64_t deadline_ns) = 0;
  virtual bool stop_asked() const = 0;

  // Makes `call`, one that may never return (into a sound library whose
  // server stops answering), and gives its result. Should it overrun, its
  // thread is given up: another thread goes on with the tune, and this one,
  // if the call ever returns, closes the device and does nothing more. So
  // `call` does nothing but the call: no work on the engine.
  template <typename Call>
  decltype(auto) watched(Call&& call) {
    call_begins();
    if constexpr (std::is_void_v<std::invoke_result_t<Call>>) {
      std::forward<Call>(call)();
      call_ended();
    } else {
      auto result = std::forward<Call>(call)();
      call_ended();
      return result;
    }
  }

 protected:
  // Around a watched call. A thread that is never given up (one that only
  // keeps time) leaves them empty.
  virtual void call_begins() {}
  virtual void call_ended() {}
};

// One way of sounding the engine, run by a thread of its output. A device
// ends (its destructor: a close) on the thread that ran it.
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
  virtual void discard(DeviceWaits& waits) = 0;
};

// Opens a device over `engine`, on the thread that is to run it; nullptr
// when there is none to open.
using DeviceOpener = std::function<std::unique_ptr<ToneDevice>(TickEngine& engine)>;

}  // namespace tvg
