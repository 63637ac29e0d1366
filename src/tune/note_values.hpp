// Pitches and lengths of the music notation as divisors and engine ticks.
#pragma once

#include <cstdint>

namespace tvg {

// Whole Hz of semitone 0 (C) to 11 (B) in octave 0 to 6.
std::uint16_t note_frequency(int octave, int semitone);
// The tone-generator divisor of that pitch.
std::uint16_t note_divisor(int octave, int semitone);
// Duration units of a note value 1/length at `tempo`, with `dots` dots.
std::uint16_t duration_units(std::uint8_t tempo, std::uint8_t length, unsigned dots);
// Engine ticks of a part of `units` duration units.
std::uint16_t units_to_ticks(std::uint16_t units);

}  // namespace tvg
