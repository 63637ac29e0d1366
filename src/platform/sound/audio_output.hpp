// Opens the tone output the user chose: one threaded output (threaded_tone_
// output) whose device is the PC speaker or the ALSA device when one is
// wanted and found, else none, the output then keeping the same time in
// silence.
#pragma once

#include <memory>

#include "runtime/sound_choice.hpp"
#include "tune/note_queue.hpp"
#include "tune/tick_engine.hpp"
#include "tune/tone_output.hpp"

namespace tvg {

// Which way a choice reaches the speaker, from what the host has.
enum class SpeakerRoute { console, input_device, none };
SpeakerRoute speaker_route(SoundChoice::Output output, bool on_virtual_console, bool has_pc_speaker);

// The device that `choice` names, opened over `engine` on the calling
// thread (the output's device thread); nullptr when none opens.
std::unique_ptr<ToneDevice> open_tone_device(TickEngine& engine, const SoundChoice& choice);

std::unique_ptr<ToneOutput> open_tone_output(NoteQueue& queue, const SoundChoice& choice);

}  // namespace tvg
