// Opens the tone output the user chose: the PC speaker or the ALSA device
// when one is wanted and found, else the silent output that keeps the same
// time.
#pragma once

#include <memory>

#include "runtime/sound_choice.hpp"
#include "tune/note_queue.hpp"
#include "tune/tone_output.hpp"

namespace tvg {

// Which way a choice reaches the speaker, from what the host has.
enum class SpeakerRoute { console, input_device, none };
SpeakerRoute speaker_route(SoundChoice::Output output, bool on_virtual_console, bool has_pc_speaker);

std::unique_ptr<ToneOutput> open_tone_output(NoteQueue& queue, const SoundChoice& choice);

}  // namespace tvg
