// The run-time choice between the two tone outputs; each is its own file
// (audio_alsa, audio_silent).
#include "platform/audio_output.hpp"

#include "platform/audio_alsa.hpp"
#include "platform/audio_silent.hpp"

namespace tvg {

std::unique_ptr<ToneOutput> open_tone_output(NoteQueue& queue, const SoundChoice& choice) {
  if (choice.output != SoundChoice::Output::none) {
    if (auto alsa = AlsaToneOutput::open(queue, choice.alsa_device)) return alsa;
  }
  return std::make_unique<SilentToneOutput>(queue);
}

}  // namespace tvg
