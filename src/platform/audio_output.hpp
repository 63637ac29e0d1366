// Chooses the tone output at run time: the ALSA "default" device when it
// opens, else the silent output that keeps the same time.
#pragma once

#include <memory>

#include "tune/note_queue.hpp"
#include "tune/tone_output.hpp"

namespace tvg {

std::unique_ptr<ToneOutput> open_tone_output(NoteQueue& queue);

}  // namespace tvg
