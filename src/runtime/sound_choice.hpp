// Where the user asked the tune to be heard (the command line's --sound and
// --quiet), as the command line and the session decide it;
// platform/sound/audio_output opens the tone output that it names.
#pragma once

#include <string>

namespace tvg {

struct SoundChoice {
  enum class Output {
    automatic,  // the PC speaker on a virtual console of a machine that has one, else ALSA, else silence
    alsa,       // the ALSA device; silence when it does not open
    speaker,    // the PC speaker: the console's, else the input device's; else silence
    none,       // the silent output, paced by the clock
  };
  Output output = Output::automatic;
  std::string alsa_device = "default";

  friend bool operator==(const SoundChoice&, const SoundChoice&) = default;
};

}  // namespace tvg
