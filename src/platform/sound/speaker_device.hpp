// The PC speaker as a tone device: the clock pacer (tune/clock_pacer) with a
// tone generator, setting each new tone through the console's tone ioctl or
// the input layer's speaker device. Neither waits, so nothing is watched.
#pragma once

#include "platform/host/speaker_forms.hpp"
#include "tune/clock_pacer.hpp"
#include "tune/tick_engine.hpp"
#include "tune/tone_generator.hpp"
#include "tune/tone_output.hpp"

namespace tvg {

class SpeakerDevice final : public ToneDevice {
 public:
  // Takes `fd` over (closed with the device) and sounds through `form` on
  // it. The speaker is silent whenever the device is gone.
  SpeakerDevice(TickEngine& engine, int fd, SpeakerForm form);

  bool begin(DeviceWaits& waits) override { return pacer_.begin(waits); }
  bool play(DeviceWaits& waits) override { return pacer_.play(waits); }
  void discard(DeviceWaits& waits) override { pacer_.discard(waits); }

 private:
  // Makes the speaker the signal handlers' (speaker_record) for the
  // device's life; forgets it and closes the descriptor at the end.
  struct Armed {
    Armed(int fd, SpeakerForm form);
    ~Armed();
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
    int fd;
  };
  // Every tone goes through the record, so that a handler can hold it off.
  class RecordedLine final : public ToneGenerator {
   public:
    void sound(std::uint16_t divisor) override;
  };

  Armed armed_;
  RecordedLine line_;
  ClockPacer pacer_;
};

}  // namespace tvg
