// The loop a tone thread runs over its device, one pass at a time: it
// carries out stop requests, begins a playback the main flow has started,
// hands the playing to the device, and has the device drop what it holds
// once the end is heard. When the device is lost the loop says so; a loop
// over another device then takes the playback over.
#pragma once

#include "tune/tick_engine.hpp"
#include "tune/tone_output.hpp"

namespace tvg {

class ToneLoop {
 public:
  enum class Pass {
    idle,  // nothing to do until the main flow starts a playback or asks a stop: the thread sleeps
    busy,
    lost,  // the device is lost: the engine is to go to another loop
  };

  ToneLoop(TickEngine& engine, ToneDevice& device) : engine_(engine), device_(device) {}

  Pass pass(DeviceWaits& waits);
  // A playback under way, whose device was lost, goes on from its next tick.
  void take_over(DeviceWaits& waits);
  // The end of the output: the device drops what it holds.
  void end(DeviceWaits& waits) { device_.discard(waits); }

 private:
  TickEngine& engine_;
  ToneDevice& device_;
  // The device holds sound of a playback it has not dropped yet.
  bool device_holds_tune_ = false;
};

}  // namespace tvg
