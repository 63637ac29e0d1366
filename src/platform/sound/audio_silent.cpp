// The silent output is the clock pacer (tune/clock_pacer) run by a tone
// thread on the monotonic clock, with no device to lose; the ALSA output
// runs the same pacer as its takeover.
#include "platform/sound/audio_silent.hpp"

#include <utility>

namespace tvg {

SilentToneOutput::SilentToneOutput(NoteQueue& queue, std::unique_ptr<ThreadClock> clock)
    : engine_(queue), pacer_(engine_), thread_(engine_, pacer_, pacer_, std::move(clock)) {}

}  // namespace tvg
