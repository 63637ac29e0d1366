// Opens the tone output the user chose: the ALSA device when one is wanted
// and it opens, else the silent output that keeps the same time.
#pragma once

#include <memory>

#include "tune/note_queue.hpp"
#include "tune/sound_choice.hpp"
#include "tune/tone_output.hpp"

namespace tvg {

std::unique_ptr<ToneOutput> open_tone_output(NoteQueue& queue, const SoundChoice& choice);

}  // namespace tvg
