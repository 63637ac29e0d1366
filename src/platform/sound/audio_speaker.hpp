// The PC speaker as a tone output: the clock pacer (tune/clock_pacer) with
// a tone generator, run by a tone thread on the monotonic clock, setting
// each new tone through the console's tone ioctl or the input layer's
// speaker device.
#pragma once

#include "platform/host/speaker_forms.hpp"
#include "platform/sound/tone_thread.hpp"
#include "tune/clock_pacer.hpp"
#include "tune/note_queue.hpp"
#include "tune/tick_engine.hpp"
#include "tune/tone_output.hpp"

namespace tvg {

class SpeakerToneOutput final : public ToneOutput {
 public:
  // Takes `fd` over (closed with the output) and sounds through `form` on
  // it. The speaker is silent whenever the output is gone.
  SpeakerToneOutput(NoteQueue& queue, int fd, SpeakerForm form);

 private:
  // Makes the speaker the signal handlers' (speaker_record) for the
  // output's life; forgets it and closes the descriptor at the end.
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
  TickEngine engine_;
  RecordedLine line_;
  ClockPacer pacer_;
  ToneThread thread_;  // last: its thread silences the speaker as it ends
};

}  // namespace tvg
