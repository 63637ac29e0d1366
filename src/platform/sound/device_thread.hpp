// The thread that opens an output's device and plays on it through the tone
// loop (tune/tone_loop), calling the device's library itself: no call on a
// device is handed between threads. It is the one thread of an output that
// may be left behind. Each device call that may never return is watched
// (platform/host/call_watch) by the output's own thread (tone_thread), which
// gives this one up when a call overruns and goes on with the tune in its
// place; so no stop and no end waits on a sound server for long.
#pragma once

#include <memory>
#include <thread>

#include "tune/tick_engine.hpp"
#include "tune/tone_output.hpp"

namespace tvg {

class DeviceThread {
 public:
  // Starts the thread, which opens the device with `open` and then plays
  // each tune the main flow starts on it. Returns once the open has
  // returned, or has been given up after half a second: the output then
  // has no device. Throws std::system_error when the thread's descriptors
  // cannot be made.
  DeviceThread(TickEngine& engine, const DeviceOpener& open);
  // Asks the end and watches it (unless the output's thread did), then
  // joins the thread, or leaves it behind if it has not finished.
  ~DeviceThread();
  DeviceThread(const DeviceThread&) = delete;
  DeviceThread& operator=(const DeviceThread&) = delete;

  // From the main flow: a playback started or a stop asked.
  void notify() noexcept;
  // The end: the thread drops what the device holds, closes it and finishes.
  void ask_end() noexcept;
  // The output's thread: returns once this thread has let the engine go
  // (its device lost, or closed at the end) or has been given up.
  void watch();

 private:
  struct Shared;
  class Waits;
  static void run(Shared& shared, TickEngine& engine, const DeviceOpener& open);

  TickEngine& engine_;
  // What the thread holds to its end, however late that comes.
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace tvg
