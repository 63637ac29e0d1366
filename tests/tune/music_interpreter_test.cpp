// Music strings against the entries they queue, or the run-time error they
// raise, from the default settings (tempo 120, octave 4, length 4, normal).
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.hpp"
#include "tune/music_interpreter.hpp"

namespace tvg {
namespace {

// A queued entry reduced to plain numbers, so that the tables below can be written as braces. Kind
// 1 is a note's sounding part or a whole pause, kind 0 the silent gap after a note. Pauses and
// gaps share divisor 18, so only the kind tells them apart.
struct Entry {
  int kind;
  int divisor;
  int ticks;
  friend bool operator==(const Entry&, const Entry&) = default;
};

// Lets a failed comparison of entry lists print readable values; it has to stay in this namespace
// for googletest to find it by argument lookup.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << "{" << e.kind << ", " << e.divisor << ", " << e.ticks << "}";
}

// Takes entries until the queue yields none, so the queue is left empty and can be filled again by
// a later run.
std::vector<Entry> drain(NoteRing& queue) {
  std::vector<Entry> entries;
  while (auto e = queue.take_entry()) {
    entries.push_back({static_cast<int>(e->kind), e->divisor, e->duration});
  }
  return entries;
}

// Both members can be filled at once: "C," queues the two entries of C and then raises error 5. No
// error means that the run returned normally.
struct Outcome {
  std::vector<Entry> entries;
  std::optional<int> error;
};

// Runs one string to its end on a queue and reader of its own. The interpreter belongs to the
// caller, so settings, and a gap still owed, pass from one call to the next.
Outcome interpret(MusicInterpreter& interpreter, const std::string& text) {
  NoteRing queue;
  MusicReader reader(text);
  Outcome outcome;
  try {
    const auto progress = interpreter.run(reader, queue);
    // A text too long for an empty queue would stop early and fail here, so longer strings need a
    // test that calls run itself.
    EXPECT_TRUE(progress.text_read);
  } catch (const RuntimeError& e) {
    outcome.error = e.number;
  }
  // Stands after the try block so that entries queued before an error are collected too.
  outcome.entries = drain(queue);
  return outcome;
}

// Octave 4 at tempo 120, length 4: C is divisor 1139, 262 + 37 ticks.
const std::vector<Entry> kC4{{1, 1139, 262}, {0, 18, 37}};

const std::string kTune = std::string("T180 o2 P2 P8 L8 GGG L2 E-") + "P24 P8 L8 FFF L2 D";
// Each part of a note is rounded down before it becomes ticks, at three ticks to two units. The
// half note at tempo 180 is 266 units: P2 lasts 399 ticks, while E- sounds for 232 units (348
// ticks) and is silent for 33 (49 ticks).
const std::vector<Entry> kTuneEntries{
    {1, 18, 399},   {1, 18, 99},                                                          // P2 P8
    {1, 3043, 85},  {0, 18, 12}, {1, 3043, 85}, {0, 18, 12}, {1, 3043, 85}, {0, 18, 12},  // GGG
    {1, 3836, 348}, {0, 18, 49},                                                          // E-
    {1, 18, 33},    {1, 18, 99},                                                          // P24 P8
    {1, 3418, 85},  {0, 18, 12}, {1, 3418, 85}, {0, 18, 12}, {1, 3418, 85}, {0, 18, 12},  // FFF
    {1, 4058, 348}, {0, 18, 49},                                                          // D
};

struct Case {
  const char* name;
  std::string text;
  std::vector<Entry> entries;
  std::optional<int> error;
};

// Numbers wrap at 256 before their range is checked: T300 plays at tempo 44 and T-200 at 56, while
// T256 becomes 0 and raises error 5. A normal quarter note splits 300 ticks into 262.5 and 37.5,
// both rounded down, hence 262 and 37. For bytes above 127 the low seven bits are the command:
// \xC7 gives G, but \xE7 gives a lower-case g, which is refused although a plain g is accepted.
std::vector<Case> cases() {
  return {
      {"start_up_tune", kTune, kTuneEntries, {}},
      {"empty_text", "", {}, {}},
      {"lower_case_is_command", "o2c", {{1, 4554, 262}, {0, 18, 37}}, {}},
      {"blanks_inside_number", "T1 80 L8 G", {{1, 760, 85}, {0, 18, 12}}, {}},
      {"blank_before_flat", "O2 E\t-", {{1, 3836, 262}, {0, 18, 37}}, {}},
      {"flat_then_pause_digits", "L2E-P24", {{1, 958, 525}, {0, 18, 75}, {1, 18, 49}}, {}},
      {"tempo_modulo_256", "T300 C", {{1, 1139, 714}, {0, 18, 102}}, {}},
      {"negative_tempo_wraps", "T-200 C", {{1, 1139, 561}, {0, 18, 79}}, {}},
      {"double_minus_cancels", "T--150 C", {{1, 1139, 210}, {0, 18, 30}}, {}},
      {"plus_sign_passed_over", "T+150 C", {{1, 1139, 210}, {0, 18, 30}}, {}},
      {"length_modulo_256", "L260 C", kC4, {}},
      {"note_length_zero_is_default", "C0", kC4, {}},
      {"note_length_of_one_note", "C8D", {{1, 1139, 130}, {0, 18, 18}, {1, 1015, 262}, {0, 18, 37}}, {}},
      {"semicolon_after_note_used_up", "C;", kC4, {}},
      {"semicolon_after_number_used_up", "T120;C", kC4, {}},
      {"dotted_note", "C4.", {{1, 1139, 393}, {0, 18, 55}}, {}},
      {"dotted_pause", "P4.", {{1, 18, 450}}, {}},
      {"double_dotted_pause", "P4..", {{1, 18, 525}}, {}},
      // 66 units; each dot halves its step rounding down: 66 + 33 + 16.
      {"dots_of_an_odd_step_round_down", "T180 P8..", {{1, 18, 172}}, {}},
      {"gap_of_zero_units_has_no_entry", "T255 L64 C", {{1, 1139, 6}}, {}},
      {"staccato", "MS C", {{1, 1139, 225}, {0, 18, 75}}, {}},
      {"legato", "ML C", {{1, 1139, 300}}, {}},
      {"pauses_ignore_articulation", "MSP4 MLP4 MNP4", {{1, 18, 300}, {1, 18, 300}, {1, 18, 300}}, {}},
      {"p0_does_nothing", "P0 C", kC4, {}},
      {"n0_is_pause_of_default_length", "N0", {{1, 18, 300}}, {}},
      {"n0_with_length_after_semicolon", "N0;8", {{1, 18, 150}}, {}},
      {"note_number_with_length", "N37;8", {{1, 2281, 130}, {0, 18, 18}}, {}},
      {"lowest_and_highest_note_numbers", "MLN1N84", {{1, 18356, 300}, {1, 150, 300}}, {}},
      {"octave_up_at_top_stays", "O6>C", {{1, 285, 262}, {0, 18, 37}}, {}},
      {"octave_down_at_bottom_stays", "O0<C", {{1, 18356, 262}, {0, 18, 37}}, {}},
      {"a_flat_is_g_sharp_same_octave", "A-G#", {{1, 718, 262}, {0, 18, 37}, {1, 718, 262}, {0, 18, 37}}, {}},
      {"d_flat_is_c_sharp", "D-", {{1, 1075, 262}, {0, 18, 37}}, {}},
      {"top_bit_byte_is_its_command", "\xC7", {{1, 760, 262}, {0, 18, 37}}, {}},
      {"five_digits_end_the_text", "T00180", {}, {}},
      // Errors: entries before the offending command stay queued.
      {"comma_anywhere", "C,", kC4, 5},
      {"digit_as_command", "4", {}, 5},
      {"lone_semicolon", ";", {}, 5},
      {"dot_after_p0", "P0.", {}, 5},
      {"semicolon_twice_after_note", "C;;", kC4, 5},
      {"tempo_256", "T256", {}, 5},
      {"tempo_31", "T31", {}, 5},
      {"tempo_with_no_digits", "T.", {}, 5},
      {"length_0", "L0", {}, 5},
      {"note_length_65", "C65", {}, 5},
      {"pause_65", "P65", {}, 5},
      {"note_number_85", "N85", {}, 5},
      {"octave_7", "O7", {}, 5},
      {"number_missing_at_end", "C L", kC4, 5},
      {"letter_instead_of_number", "LC", {}, 5},
      {"sign_ends_text", "T+", {}, 5},
      {"minus_ends_text", "O--", {}, 5},
      {"fifth_digit_then_more", "T00180 C", {}, 5},
      {"b_sharp", "B#", {}, 5},
      {"e_sharp", "E+", {}, 5},
      {"c_flat", "C-", {}, 5},
      {"f_flat", "F-", {}, 5},
      {"m_at_end", "M", {}, 5},
      {"m_with_other_letter", "MX", {}, 5},
      {"x_not_offered", "XABC", {}, 5},
      {"equals_not_offered", "T=ABC", {}, 5},
      {"low_seven_bits_of_lower_case_is_no_command", "\xE7", {}, 5},
  };
}

TEST(MusicInterpreter, StringsGiveTheirEntriesOrError) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    // A new interpreter for each case keeps a tempo or length set by one string out of the next.
    MusicInterpreter interpreter;
    const Outcome outcome = interpret(interpreter, c.text);
    EXPECT_EQ(outcome.entries, c.entries);
    EXPECT_EQ(outcome.error, c.error);
  }
}

// Every command letter is read the same in lower case, a to z.
TEST(MusicInterpreter, LowerCaseCommandsQueueWhatUpperCaseOnesDo) {
  for (const std::string upper : {"ABCDEFG", "O2 L8 A#B-C+D-E-F#G-", "MLN37 MSP8 MNC", "T180 O6 <A >A"}) {
    SCOPED_TRACE(upper);
    std::string lower = upper;
    // The cast to unsigned char is required because tolower is undefined for negative char values.
    // Digits, signs and blanks come through unchanged.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Two interpreters, so that the settings left by the upper-case run cannot affect the
    // lower-case one.
    MusicInterpreter upper_reader;
    MusicInterpreter lower_reader;
    const Outcome expected = interpret(upper_reader, upper);
    // Without these two checks, a pair of strings that both failed or both queued nothing would
    // compare equal and pass.
    ASSERT_FALSE(expected.entries.empty());
    ASSERT_FALSE(expected.error);
    const Outcome outcome = interpret(lower_reader, lower);
    EXPECT_EQ(outcome.entries, expected.entries);
    EXPECT_EQ(outcome.error, expected.error);
  }
}

TEST(MusicInterpreter, SettingsChangeAndCarryOverToTheNextCall) {
  MusicInterpreter interpreter;
  // Run only for the settings it leaves behind; its entries are checked in the table of cases.
  interpret(interpreter, kTune);
  EXPECT_EQ(interpreter.settings(),
            (MusicSettings{180, 2, 2, Articulation::normal, PlaybackMode::foreground}));
  // Length 2 and octave 2 at tempo 180 carry over: E-flat as in the tune.
  EXPECT_EQ(interpret(interpreter, "E-").entries, (std::vector<Entry>{{1, 3836, 348}, {0, 18, 49}}));

  interpret(interpreter, "mb ms");
  EXPECT_EQ(interpreter.settings().mode, PlaybackMode::background);
  EXPECT_EQ(interpreter.settings().articulation, Articulation::staccato);
  // The fifth digit ends the text without an error, and the tempo must still be the 180 that the
  // tune set.
  interpret(interpreter, "T00180");
  EXPECT_EQ(interpreter.settings().tempo, 180);

  interpreter.reset();
  EXPECT_EQ(interpreter.settings(), MusicSettings{});
}

// A pause and twenty notes, sixty-fourths at tempo 120: more than the queue
// holds.
std::string pause_and_twenty_notes() {
  // The pause takes one entry and each note two, which makes the count odd. The queue therefore
  // fills between a note's sounding entry and its gap, not between two notes.
  std::string text = "T120 L64 P64";
  for (int i = 0; i < 20; ++i) text += " C";
  return text;
}

TEST(MusicInterpreter, FullQueueStopsAtTheCommandAndResumesAGapOnly) {
  // A pause and 18 notes take 37 entries; the 19th note's sounding entry is
  // the 38th, and its gap does not fit.
  const std::string text = pause_and_twenty_notes();
  NoteRing queue;
  MusicInterpreter interpreter;
  MusicReader reader(text);

  auto progress = interpreter.run(reader, queue);
  EXPECT_FALSE(progress.text_read);
  // True because this run queued at least one sounding entry; the next run, which adds only a gap,
  // must report false.
  EXPECT_TRUE(progress.appended_sounding);
  EXPECT_EQ(queue.size(), NoteRing::kCapacity);
  const std::size_t stopped_at = reader.position();
  EXPECT_EQ(text.substr(stopped_at), "C C");  // the 19th note is read again

  // Removes the leading pause, which is why the expected list below holds notes alone.
  ASSERT_TRUE(queue.take_entry());  // the tick handler makes room for one
  progress = interpreter.run(reader, queue);
  EXPECT_FALSE(progress.text_read);
  EXPECT_FALSE(progress.appended_sounding);  // only the owed gap went in
  // The 19th note was read a second time but not queued again: its gap went in, the queue was full
  // once more, and the reader stopped at the 20th.
  EXPECT_EQ(text.substr(reader.position()), "C");

  std::vector<Entry> expected;
  // Nineteen whole notes make 38 entries, a full queue, with the late gap directly behind its own
  // note.
  for (int i = 0; i < 19; ++i) {
    expected.push_back({1, 1139, 15});
    expected.push_back({0, 18, 1});
  }
  EXPECT_EQ(drain(queue), expected);
  progress = interpreter.run(reader, queue);
  EXPECT_TRUE(progress.text_read);
  EXPECT_EQ(drain(queue), (std::vector<Entry>{{1, 1139, 15}, {0, 18, 1}}));
}

TEST(MusicInterpreter, FullQueueBeforeASoundingEntryIsNoResumption) {
  // With no pause in front, 19 notes fill the 38 places exactly, so the queue is full at a note
  // boundary and no gap is owed.
  std::string text = "T120 L64";
  for (int i = 0; i < 20; ++i) text += "C";
  NoteRing queue;
  MusicInterpreter interpreter;
  MusicReader reader(text);
  EXPECT_FALSE(interpreter.run(reader, queue).text_read);
  EXPECT_EQ(text.size() - reader.position(), 1U);  // 19 notes in, the 20th waits
  drain(queue);
  const auto progress = interpreter.run(reader, queue);
  EXPECT_TRUE(progress.text_read);
  // The counterpart of the resumed gap: here the waiting note must bring its sounding entry as
  // well, not be taken for one already begun.
  EXPECT_TRUE(progress.appended_sounding);
  EXPECT_EQ(drain(queue), (std::vector<Entry>{{1, 1139, 15}, {0, 18, 1}})) << "the 20th note whole";
}

// A reset forgets the gap still owed: the next string starts afresh.
TEST(MusicInterpreter, ResetDropsAnOwedGap) {
  const std::string text = pause_and_twenty_notes();
  NoteRing queue;
  MusicInterpreter interpreter;
  MusicReader reader(text);
  ASSERT_FALSE(interpreter.run(reader, queue).text_read);  // the 19th note's gap is owed
  // The interpreter is the only object shared with the final call, which has its own queue and
  // reader, so an owed gap could survive only in it.
  interpreter.reset();
  drain(queue);
  // The durations also show that the settings were reset: with L64 still in force, C would sound
  // for 15 ticks instead of 262.
  EXPECT_EQ(interpret(interpreter, "C").entries, kC4);
}

}  // namespace
}  // namespace tvg
