// The pitch table of the top octave, shifted down per octave with rounding;
// durations from the tempo and the note value. The interpreter that uses
// them is music_interpreter.
#include "tune/note_values.hpp"

#include <array>
#include <cassert>

#include "tune/tick_time.hpp"

namespace tvg {

namespace {
// Octave 6, equal temperament with A at 7040 Hz, rounded to whole Hz.
constexpr std::array<std::uint16_t, 12> kTopOctaveHz{4186, 4435, 4699, 4978, 5274, 5588,
                                                     5920, 6272, 6645, 7040, 7459, 7902};
constexpr int kTopOctave = 6;
constexpr unsigned kDurationNumerator = 96000;
}  // namespace

std::uint16_t note_frequency(int octave, int semitone) {
  assert(octave >= 0 && octave <= kTopOctave && semitone >= 0 && semitone < 12);
  const unsigned top = kTopOctaveHz[static_cast<std::size_t>(semitone)];
  const int shift = kTopOctave - octave;
  if (shift == 0) return static_cast<std::uint16_t>(top);
  // Halve per octave, rounding half up: plus one when the last bit shifted
  // out was 1.
  return static_cast<std::uint16_t>((top >> shift) + ((top >> (shift - 1)) & 1U));
}

std::uint16_t note_divisor(int octave, int semitone) {
  return static_cast<std::uint16_t>(kToneClockHz / note_frequency(octave, semitone));
}

std::uint16_t duration_units(std::uint8_t tempo, std::uint8_t length, unsigned dots) {
  assert(tempo >= 1 && length >= 1);
  unsigned units = kDurationNumerator / (unsigned{tempo} * length);
  unsigned step = units;
  for (unsigned dot = 0; dot < dots && step != 0; ++dot) {
    step /= 2;
    units += step;
  }
  return static_cast<std::uint16_t>(units);
}

std::uint16_t units_to_ticks(std::uint16_t units) { return static_cast<std::uint16_t>(units + units / 2); }

}  // namespace tvg
