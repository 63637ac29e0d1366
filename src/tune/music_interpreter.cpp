// A literal table of command letters, each row naming the routine that reads
// the rest of its command and appends its entries. Character and number
// reading is music_reader's; pitches and durations are note_values'.
#include "tune/music_interpreter.hpp"

#include <array>

#include "base/errors.hpp"
#include "tune/note_values.hpp"

namespace tvg {

namespace {
constexpr std::uint8_t kLongestLength = 64;
// Seven octaves, 0 to kTopOctave, of twelve semitones each give 84, so this limit and kTopOctave
// must change together.
constexpr std::uint8_t kHighestNoteNumber = 84;
constexpr std::uint8_t kTopOctave = 6;
constexpr std::uint8_t kSlowestTempo = 32;

[[noreturn]] void illegal() { raise_runtime_error(kIllegalFunctionCall); }

// Semitones of the letters A to G.
constexpr std::array<int, 7> kLetterSemitone{9, 11, 0, 2, 4, 5, 7};
}  // namespace

// The returned pointer stays valid because the table is static; nullptr makes run raise the error.
const MusicInterpreter::CommandRow* MusicInterpreter::find_command(unsigned char letter) {
  // "X" (a nested music string held in a variable) is not offered: there is
  // no variable store for it to name, so it is refused like any other byte.
  static constexpr std::array<CommandRow, 15> kCommands{{
      {'A', &MusicInterpreter::note_letter},
      {'B', &MusicInterpreter::note_letter},
      {'C', &MusicInterpreter::note_letter},
      {'D', &MusicInterpreter::note_letter},
      {'E', &MusicInterpreter::note_letter},
      {'F', &MusicInterpreter::note_letter},
      {'G', &MusicInterpreter::note_letter},
      {'M', &MusicInterpreter::set_mode},
      {'N', &MusicInterpreter::note_number},
      {'O', &MusicInterpreter::set_octave},
      {'P', &MusicInterpreter::pause},
      {'T', &MusicInterpreter::set_tempo},
      {'L', &MusicInterpreter::set_length},
      {'<', &MusicInterpreter::octave_down},
      {'>', &MusicInterpreter::octave_up},
  }};
  for (const auto& row : kCommands) {
    if (row.letter == letter) return &row;
  }
  return nullptr;
}

// Were resuming_ left set, the first note of the next string would be taken as half queued and
// lose its sounding entry.
void MusicInterpreter::reset() {
  settings_ = MusicSettings{};
  resuming_ = false;
}

// Each command reports whether its entries fitted. Only notes and pauses can answer false; the
// setting commands touch no queue.
MusicInterpreter::Progress MusicInterpreter::run(MusicReader& reader, NoteRing& queue) {
  appended_sounding_ = false;
  for (;;) {
    // Taken before the letter is read, so that a rewind repeats the whole command, its sign,
    // length and dots included.
    const std::size_t command_start = reader.position();
    const auto c = reader.next();
    if (!c) return {true, appended_sounding_};
    // A byte with its top bit set acts as the command of its low seven bits.
    const auto letter = static_cast<unsigned char>(*c & 0x7FU);
    const CommandRow* row = find_command(letter);
    if (row == nullptr) illegal();
    if (!(this->*row->run)(letter, reader, queue)) {
      reader.seek(command_start);
      return {false, appended_sounding_};
    }
  }
}

// The letter must be A to G, since it indexes the table: C gives index 2 and semitone 0, and C#
// then gives 1.
bool MusicInterpreter::note_letter(unsigned char letter, MusicReader& reader, NoteRing& queue) {
  int semitone = kLetterSemitone[static_cast<std::size_t>(letter - 'A')];
  if (const auto sign = reader.next()) {
    if (*sign == '#' || *sign == '+') {
      // B and E take no sharp, and C and F no flat, which keeps the semitone within 0 to 11 and
      // the note inside its octave.
      if (letter == 'B' || letter == 'E') illegal();
      ++semitone;
    } else if (*sign == '-') {
      if (letter == 'C' || letter == 'F') illegal();
      --semitone;
    } else {
      reader.put_back();
    }
  }
  return queue_note(settings_.octave, semitone, read_note_value(reader), queue);
}

// Numbers count semitones from 1: N1 is octave 0, semitone 0, and N84 is 83 / 12 = octave 6, 83 %
// 12 = semitone 11. N0 is a pause, with its length and dots read as for a note.
bool MusicInterpreter::note_number(unsigned char, MusicReader& reader, NoteRing& queue) {
  const std::uint8_t number = reader.numeric_argument();
  if (number > kHighestNoteNumber) illegal();
  const NoteValue value = read_note_value(reader);
  if (number == 0) return queue_pause(value, queue);
  return queue_note((number - 1) / 12, (number - 1) % 12, value, queue);
}

bool MusicInterpreter::set_octave(unsigned char, MusicReader& reader, NoteRing&) {
  const std::uint8_t octave = reader.numeric_argument();
  if (octave > kTopOctave) illegal();
  settings_.octave = octave;
  return true;
}

// At octave 0 the command changes nothing and raises no error, unlike an O command out of range;
// octave_up does the same at the top.
bool MusicInterpreter::octave_down(unsigned char, MusicReader&, NoteRing&) {
  if (settings_.octave > 0) --settings_.octave;
  return true;
}

bool MusicInterpreter::octave_up(unsigned char, MusicReader&, NoteRing&) {
  if (settings_.octave < kTopOctave) ++settings_.octave;
  return true;
}

bool MusicInterpreter::set_length(unsigned char, MusicReader& reader, NoteRing&) {
  const std::uint8_t length = reader.numeric_argument();
  // Zero is refused here, whereas a note's own length of zero falls back on this setting.
  if (length == 0 || length > kLongestLength) illegal();
  settings_.length = length;
  return true;
}

// The length comes from the command itself; the L setting plays no part.
bool MusicInterpreter::pause(unsigned char, MusicReader& reader, NoteRing& queue) {
  const std::uint8_t length = reader.numeric_argument();
  if (length > kLongestLength) illegal();
  if (length == 0) return true;  // nothing at all, not even its dots
  return queue_pause(NoteValue{length, read_dots(reader)}, queue);
}

bool MusicInterpreter::set_tempo(unsigned char, MusicReader& reader, NoteRing&) {
  const std::uint8_t tempo = reader.numeric_argument();
  if (tempo < kSlowestTempo) illegal();
  settings_.tempo = tempo;
  return true;
}

// One setting changes and the other stays: N, L and S choose the articulation, F and B the
// playback mode. The mode has no effect on the entries queued here.
bool MusicInterpreter::set_mode(unsigned char, MusicReader& reader, NoteRing&) {
  const auto c = reader.next();
  if (!c) illegal();
  switch (*c) {
    case 'N': settings_.articulation = Articulation::normal; break;
    case 'L': settings_.articulation = Articulation::legato; break;
    case 'S': settings_.articulation = Articulation::staccato; break;
    case 'F': settings_.mode = PlaybackMode::foreground; break;
    case 'B': settings_.mode = PlaybackMode::background; break;
    default: illegal();
  }
  return true;
}

// A length given with a note holds for that note alone; zero keeps the L setting.
MusicInterpreter::NoteValue MusicInterpreter::read_note_value(MusicReader& reader) const {
  std::uint8_t length = settings_.length;
  if (const auto c = reader.next()) {
    const auto given = static_cast<std::uint8_t>(reader.digits(*c) & 0xFFU);
    if (given > kLongestLength) illegal();
    if (given != 0) length = given;
  }
  return NoteValue{length, read_dots(reader)};
}

unsigned MusicInterpreter::read_dots(MusicReader& reader) {
  unsigned dots = 0;
  while (const auto c = reader.next()) {
    if (*c != '.') {
      // The character that ends the dots belongs to the next command.
      reader.put_back();
      break;
    }
    ++dots;
  }
  return dots;
}

bool MusicInterpreter::queue_note(int octave, int semitone, NoteValue value, NoteRing& queue) {
  const std::uint16_t units = duration_units(settings_.tempo, value.length, value.dots);
  std::uint16_t sounding = units;
  std::uint16_t gap = 0;
  // With 64 units, normal gives 56 sounding and 8 gap, staccato 48 and 16, legato 64 and none.
  // Both divisions round down, so 100 units in normal give 87 and 12. Below 8 units the normal gap
  // is 0 and no gap entry is made.
  switch (settings_.articulation) {
    case Articulation::normal:
      sounding = static_cast<std::uint16_t>(7U * units / 8U);
      gap = static_cast<std::uint16_t>(units / 8U);
      break;
    case Articulation::staccato:
      sounding = static_cast<std::uint16_t>(3U * units / 4U);
      gap = static_cast<std::uint16_t>(units / 4U);
      break;
    case Articulation::legato: break;
  }
  // After a full queue the note is read again; its sounding entry is
  // already in, so only the gap is still owed.
  if (!resuming_) {
    // Nothing of the note is queued on this failure, so resuming_ stays false and the rerun
    // appends both entries.
    if (!queue.append_entry(EntryKind::sounding, units_to_ticks(sounding), note_divisor(octave, semitone))) {
      return false;
    }
    appended_sounding_ = true;
  }
  if (gap != 0 && !queue.append_entry(EntryKind::gap, units_to_ticks(gap), kSilentDivisor)) {
    // The rerun computes the same gap only if the settings are unchanged, which holds because the
    // rewound reader starts at this very note.
    resuming_ = true;
    return false;
  }
  resuming_ = false;
  return true;
}

// A pause is a single entry of the sounding kind with the silent divisor, so it counts in
// appended_sounding_. Articulation does not split it, and with one entry a failed append needs no
// resuming_.
bool MusicInterpreter::queue_pause(NoteValue value, NoteRing& queue) {
  const std::uint16_t units = duration_units(settings_.tempo, value.length, value.dots);
  if (!queue.append_entry(EntryKind::sounding, units_to_ticks(units), kSilentDivisor)) return false;
  appended_sounding_ = true;
  return true;
}

}  // namespace tvg
