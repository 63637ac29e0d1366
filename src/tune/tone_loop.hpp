// The loop every tone output's thread runs, one pass at a time: it carries
// out stop requests, begins a playback the main flow has started, hands the
// playing to the device, and has the device drop what it holds once the
// end is heard. When the device is lost, the takeover device keeps the tune
// going.
#pragma once

#include "tune/tick_engine.hpp"
#include "tune/tone_output.hpp"

namespace tvg {

class ToneLoop {
 public:
  // `takeover` may be `device` itself when that is never lost.
  ToneLoop(TickEngine& engine, ToneDevice& device, ToneDevice& takeover)
      : engine_(engine), device_(&device), takeover_(takeover) {}

  // One pass. Returns false when there is nothing to do until the main flow
  // starts a playback or asks for a stop: the thread then sleeps.
  bool pass(DeviceWaits& waits);
  // The end of the output: the device drops what it holds.
  void end() { device_->discard(); }

 private:
  void take_over(DeviceWaits& waits);

  TickEngine& engine_;
  ToneDevice* device_;
  ToneDevice& takeover_;
  // The device holds sound of a playback it has not dropped yet.
  bool device_holds_tune_ = false;
};

}  // namespace tvg
