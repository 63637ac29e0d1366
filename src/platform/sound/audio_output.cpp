// The run-time choice between the tone devices; each is its own file
// (speaker_device, alsa_device), finding the speaker is speaker_detect's,
// and the output around them is threaded_tone_output.
#include "platform/sound/audio_output.hpp"

#include <unistd.h>

#include "platform/sound/alsa_device.hpp"
#include "platform/sound/speaker_detect.hpp"
#include "platform/sound/speaker_device.hpp"
#include "platform/sound/threaded_tone_output.hpp"

namespace tvg {

namespace {

using Output = SoundChoice::Output;

// The speaker when the choice's route has one; nullptr otherwise.
std::unique_ptr<ToneDevice> open_speaker(TickEngine& engine, Output output) {
  const int console = open_virtual_console();
  // The console's ioctl sounds whether or not a speaker is there: only an
  // input device that takes tones shows that the machine has one.
  const bool device_wanted = output == Output::automatic ? console >= 0 : console < 0;
  const int device = device_wanted ? open_pc_speaker() : -1;
  const SpeakerRoute route = speaker_route(output, console >= 0, device >= 0);
  if (route != SpeakerRoute::console && console >= 0) close(console);
  if (route != SpeakerRoute::input_device && device >= 0) close(device);
  switch (route) {
    case SpeakerRoute::console: return std::make_unique<SpeakerDevice>(engine, console, SpeakerForm::console);
    case SpeakerRoute::input_device:
      return std::make_unique<SpeakerDevice>(engine, device, SpeakerForm::input_device);
    case SpeakerRoute::none: break;
  }
  return nullptr;
}

}  // namespace

SpeakerRoute speaker_route(Output output, bool on_virtual_console, bool has_pc_speaker) {
  switch (output) {
    case Output::speaker:
      if (on_virtual_console) return SpeakerRoute::console;
      return has_pc_speaker ? SpeakerRoute::input_device : SpeakerRoute::none;
    case Output::automatic:
      return on_virtual_console && has_pc_speaker ? SpeakerRoute::console : SpeakerRoute::none;
    case Output::alsa:
    case Output::none: break;
  }
  return SpeakerRoute::none;
}

std::unique_ptr<ToneDevice> open_tone_device(TickEngine& engine, const SoundChoice& choice) {
  if (choice.output == Output::speaker || choice.output == Output::automatic) {
    if (auto speaker = open_speaker(engine, choice.output)) return speaker;
  }
  if (choice.output == Output::automatic || choice.output == Output::alsa) {
    return AlsaDevice::open(engine, choice.alsa_device);
  }
  return nullptr;
}

std::unique_ptr<ToneOutput> open_tone_output(NoteQueue& queue, const SoundChoice& choice) {
  if (choice.output == Output::none) return std::make_unique<ThreadedToneOutput>(queue);
  return std::make_unique<ThreadedToneOutput>(
      queue, [choice](TickEngine& engine) { return open_tone_device(engine, choice); });
}

}  // namespace tvg
