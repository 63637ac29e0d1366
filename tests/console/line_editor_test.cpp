// The line editor driven by scripted keys against a real screen model: the
// edit keys, insert mode and cursor shapes, typed batches and the 255-byte
// limit, wrapping and scrolling, break and the end of input, a resize
// meanwhile.
#include "console/line_editor.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "console/console_fixture.hpp"
#include "console/editing_keys.hpp"
#include "support/console_screen_probe.hpp"

namespace tvg {
namespace {

using testing_support::kBackspace;
using testing_support::kDel;
using testing_support::kEnd;
using testing_support::kEnter;
using testing_support::kEsc;
using testing_support::kHome;
using testing_support::kIns;
using testing_support::kLeft;
using testing_support::kRight;

using testing_support::row_text;
using testing_support::ScriptedKeys;
using testing_support::TestConsole;

constexpr Key kUp = Key::of_name(KeyName::up);
constexpr Key kF1 = Key::of_name(KeyName::f1);
constexpr Key kWordLeft = Key::of_name(KeyName::left, mods::ctrl);
constexpr Key kWordRight = Key::of_name(KeyName::right, mods::ctrl);
constexpr Key kEraseToEnd = Key::of_name(KeyName::end, mods::ctrl);
constexpr Key kAltA = Key::of_byte('a', mods::alt);
// Ctrl with a letter arrives as the letter's number in the alphabet, with no mods set: U is the
// 21st letter, hence 0x15, and J the 10th, hence 0x0A. Alt above is different, a mods flag beside
// the plain byte.
constexpr Key kCtrlU = Key::of_byte(0x15);
constexpr Key kCtrlJ = Key::of_byte(0x0A);
constexpr Key kTab = Key::of_byte(0x09);
constexpr Key kCtrlT = Key::of_byte(0x14);
constexpr Key kCtrlC = Key::of_byte(0x03);

using Step = std::variant<std::string, Key>;  // typed text, or one key

// Queues the steps in order and reads nothing: the editor takes the keys later, in read_line. A
// Step is either text or a Key, so once get_if has failed for text, std::get<Key> finds its
// alternative. Neighbouring steps have no pause between them, so their keys count as already
// waiting.
void play(ScriptedKeys& keys, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (const auto* text = std::get_if<std::string>(&step))
      keys.type(*text);
    else
      keys.key(std::get<Key>(step));
  }
}

// Editing on row 1 after the two-cell prompt "> ": line position p is
// column p + 3.
struct EditCase {
  const char* name;
  std::vector<Step> steps;  // Enter is added
  std::string line;
  // Counted from 1 on the screen, prompt included: "abc" typed leaves position 3, so column 6.
  int column;  // of the cursor when Enter ends the line
  int beeps = 0;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by it, instead of
// dumping the bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditKeys : public ::testing::TestWithParam<EditCase> {};

// Puts the prompt on the screen before the editor exists, so that editing starts at column 3, then
// compares the returned line, its echo, the cursor's place and the number of beeps. Enter is added
// here, which is why a case lists just the keys before it.
TEST_P(EditKeys, EditTheLineAndItsEcho) {
  const EditCase& c = GetParam();
  TestConsole console;
  ScriptedKeys keys;
  console.screen.put_text("> ");
  play(keys, c.steps);
  keys.key(kEnter);
  LineEditor editor(console.screen, &console.screen, keys, /*redirected=*/false);

  const LineEditor::Result result = editor.read_line();

  EXPECT_EQ(result.ending, LineEditor::Ending::enter);
  EXPECT_EQ(result.line, c.line);
  // A screen row can't tell typed blanks at its end from empty cells, so they are cut from the
  // expectation as well: an empty line leaves ">" alone. The prompt's ">" means that
  // find_last_not_of finds something in every case.
  std::string expected_row = "> " + c.line;
  expected_row.erase(expected_row.find_last_not_of(' ') + 1);
  EXPECT_EQ(row_text(console.screen, 1), expected_row);
  EXPECT_EQ(test::model_of(console.screen).row(), 1);
  EXPECT_EQ(test::model_of(console.screen).column(), c.column);
  EXPECT_EQ(console.music.waits, c.beeps);
  // The cursor is shown while the editor waits for a key and must be hidden again once the line is
  // done.
  EXPECT_EQ(test::model_of(console.screen).cursor_shape(), CursorShape::hidden);
}

// Columns follow from the edit position plus 3. In "one two  three" the words start at 0, 4 and 9,
// so Ctrl-Left from the end gives column 12 and a second one column 7. Tab counts from the start
// of the line and not of the row: at position 3 it enters five blanks up to 8, and at position 0 a
// full eight although the prompt already fills two cells. Keys with nothing to do, such as Del at
// the end or Backspace on an empty line, are silent, while the three beep keys in one case give
// three beeps.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditKeys,
    ::testing::Values(
        EditCase{"typed", {"abc"}, "abc", 6},
        EditCase{"backspace_deletes_before", {"abc", kLeft, kBackspace}, "ac", 4},
        EditCase{"backspace_at_start_deletes_at", {"abc", kHome, kBackspace}, "bc", 3},
        EditCase{"backspace_on_empty_line", {kBackspace}, "", 3},
        EditCase{"del_deletes_at", {"abc", kHome, kDel}, "bc", 3},
        EditCase{"del_at_end_does_nothing", {"abc", kDel}, "abc", 6},
        EditCase{"left_at_start_does_nothing", {"ab", kHome, kLeft}, "ab", 3},
        EditCase{"right_passes_a_character", {"abc", kHome, kRight}, "abc", 4},
        EditCase{"right_at_end_types_a_blank", {"ab", kRight, kRight, "c"}, "ab  c", 8},
        EditCase{"home_and_end", {"abc", kHome, kEnd}, "abc", 6},
        EditCase{"ctrl_k_and_ctrl_n", {"abc", Key::of_byte(0x0B), "X", Key::of_byte(0x0E), "Y"}, "XbcY", 7},
        EditCase{"word_left", {"one two  three", kWordLeft}, "one two  three", 12},
        EditCase{"word_left_twice", {"one two  three", kWordLeft, kWordLeft}, "one two  three", 7},
        EditCase{"word_left_from_inside", {"one hello", kLeft, kLeft, kWordLeft}, "one hello", 7},
        EditCase{"word_left_to_start", {" one", Key::of_byte(0x02), Key::of_byte(0x02)}, " one", 3},
        EditCase{"word_right", {"one two  three", kHome, kWordRight}, "one two  three", 7},
        EditCase{"word_right_skips_separators", {"a-,b", kHome, Key::of_byte(0x06)}, "a-,b", 6},
        EditCase{"word_right_to_end", {"one two", kHome, kWordRight, kWordRight}, "one two", 10},
        EditCase{"erase_to_end", {"abcdef", kLeft, kLeft, kLeft, kEraseToEnd}, "abc", 6},
        EditCase{"ctrl_e_at_end", {"abc", Key::of_byte(0x05)}, "abc", 6},
        EditCase{"esc_erases_the_line", {"abc", kEsc, "x"}, "x", 4},
        EditCase{"ctrl_u_erases_the_line", {"abc", kLeft, kCtrlU}, "", 3},
        EditCase{"overwrite", {"abc", kHome, "X"}, "Xbc", 4},
        EditCase{"overwrite_extends_at_end", {"abc", kLeft, "XYZ"}, "abXYZ", 8},
        EditCase{"insert", {"abc", kHome, kRight, kIns, "X"}, "aXbc", 5},
        EditCase{"home_ends_insert", {"abc", kHome, kRight, kIns, "X", kHome, "Y"}, "YXbc", 4},
        EditCase{"ctrl_j_ends_insert", {"abc", kHome, kIns, "X", kCtrlJ, "Y"}, "XYbc", 5},
        EditCase{"backspace_keeps_insert", {"abc", kHome, kIns, "X", kBackspace, "YZ"}, "YZabc", 5},
        EditCase{"ins_twice_is_overwrite", {"abc", kHome, kIns, kIns, "X"}, "Xbc", 4},
        EditCase{"tab_at_3_enters_five_blanks", {"abc", kTab, "x"}, "abc     x", 12},
        EditCase{"tab_at_0_enters_eight", {kTab, "x"}, "        x", 12},
        EditCase{"tab_at_8_enters_eight", {"abcdefgh", kTab, "x"}, "abcdefgh        x", 20},
        EditCase{"tab_inserts_in_insert_mode", {"ab", kHome, kIns, kTab}, "        ab", 11},
        EditCase{"fd_and_1a_are_discarded",
                 {"a\xFD"
                  "b\x1A"
                  "c"},
                 "abc",
                 6},
        EditCase{"control_characters_are_typed", {"\x01\x04\x7F\x13"}, "\x01\x04\x7F\x13", 7},
        EditCase{"beep_keys_only_beep", {"a", kUp, Key::of_byte(0x07), kAltA, "b"}, "ab", 5, 3},
        EditCase{"silent_keys_do_nothing", {"a", kF1, Key::of_name(KeyName::left, mods::alt), "b"}, "ab", 5},
        EditCase{"enter_mid_line_keeps_the_whole_line", {"abc", kHome}, "abc", 3}));

// Shares one console and one key script among the lines of a test. The screen's contents, the
// cursor's place and the beep count therefore carry over from one run() to the next, and a test
// that wants a fresh row calls new_line() itself.
class Editor : public ::testing::Test {
 protected:
  // Reads one line with an editor made for that line, so insert mode and edit position can't
  // outlive it. The script must hold a key that ends the line: Enter, a break or the end of input.
  LineEditor::Result run(bool redirected = false) {
    LineEditor editor(console.screen, &console.screen, keys, redirected);
    return editor.read_line();
  }
  TestConsole console;
  ScriptedKeys keys;
};

TEST_F(Editor, CursorShowsWhileWaitingAsUnderlineOrHalfBlock) {
  keys.watch(console.screen, &console.terminal);
  // A watched script notes the screen's state before it hands over a key, so entry 0 is what
  // showed when "a" was read and entry 1 what showed when "b" was.
  keys.pause().type("a").type("b");  // b was already waiting: read at once, nothing drawn
  keys.pause().key(kIns).pause().type("c").pause().key(kHome).pause().key(kEnter);
  run();
  // Six keys, six entries. Ins is read at entry 2, so the half block first shows at entry 3,
  // before "c"; it lasts through "c" to entry 4, and Home has brought the underline back by entry
  // 5, before Enter.
  EXPECT_EQ(keys.shapes_at_read, (std::vector<CursorShape>{CursorShape::underline, CursorShape::underline,
                                                           CursorShape::underline, CursorShape::half_block,
                                                           CursorShape::half_block, CursorShape::underline}));
  ASSERT_EQ(keys.writes_at_read.size(), 6u);
  // With "b" already waiting, "a" is not drawn on its own: no write falls between the two reads.
  EXPECT_EQ(keys.writes_at_read[1], keys.writes_at_read[0]);
  EXPECT_EQ(test::model_of(console.screen).cursor_shape(), CursorShape::hidden);
}

// A resize is no key: the echo's screen is drawn again at the size it
// reports, whether or not it is the output, and the line goes on where it
// was, insert mode and edit position kept. The stream writes nothing for it.
TEST(EditorResize, TheEchoIsDrawnAtTheReportedSizeAndTheLineGoesOn) {
  for (const bool output_is_the_echo : {true, false}) {
    SCOPED_TRACE(output_is_the_echo ? "the echo is the output" : "the output is the stream");
    TestConsole console;
    ScriptedKeys keys;
    keys.watch(console.screen);
    // The cast gives both branches of the conditional one pointer type, since pointers to the two
    // screens need not convert to each other.
    Screen* const output =
        output_is_the_echo ? static_cast<Screen*>(&console.screen) : &console.stream_screen;
    console.screen.put_text("> ");
    keys.type("abc").key(kHome).key(kIns).key(Key::of_resize(20, 60)).type("X");
    keys.key(Key::of_resize(10, 40)).type("Y").key(kEnter);
    LineEditor editor(*output, &console.screen, keys, /*redirected=*/false);

    const LineEditor::Result result = editor.read_line();

    EXPECT_EQ(result.ending, LineEditor::Ending::enter);
    EXPECT_EQ(result.line, "XYabc");
    // The keys are numbered from 0: a, b, c, Home, Ins, resize, X, resize, Y, Enter. A window is
    // noted before its key is handled, so entry 5 still has the old size, and 6 and 8 have the
    // sizes that the two resizes reported.
    ASSERT_EQ(keys.windows_at_read.size(), 10u);
    EXPECT_EQ(keys.windows_at_read[5], (ViewWindow{1, 1, 25, 80})) << "before the resize";
    EXPECT_EQ(keys.windows_at_read[6], (ViewWindow{1, 1, 20, 60}));
    EXPECT_EQ(keys.windows_at_read[8], (ViewWindow{1, 1, 10, 40}));
    EXPECT_EQ(row_text(console.screen, 1), "> XYabc");
    // Edit position 2, after X and Y, behind the two-cell prompt. Had a resize ended insert mode,
    // Y would have replaced the "a".
    EXPECT_EQ(test::model_of(console.screen).column(), 5);
    EXPECT_EQ(console.stream.bytes, "");
    EXPECT_EQ(console.music.waits, 0);
  }
}

// The flag belongs to the screen and not to the editor: the second run has a new editor, and its
// Ctrl-T still finds the flag set and clears it.
TEST_F(Editor, CtrlTTogglesTheKeyNumberFlag) {
  keys.key(kCtrlT).type("x").key(kEnter);
  EXPECT_EQ(run().line, "x");
  EXPECT_TRUE(test::model_of(console.screen).key_number_flag());
  keys.key(kCtrlT).key(kEnter);
  run();
  EXPECT_FALSE(test::model_of(console.screen).key_number_flag());
}

TEST_F(Editor, EachLineStartsAfreshInOverwriteMode) {
  keys.type("ab").key(kIns).key(kEnter);
  run();
  console.screen.new_line();
  keys.type("xy").key(kHome).type("Z").key(kEnter);
  EXPECT_EQ(run().line, "Zy");
}

TEST_F(Editor, LineHoldsAtMost255Bytes) {
  // The line is full when "b" arrives, and the three refusals come from three different paths: a
  // typed character, the blank that Right types at the end, and the one blank that Tab would need
  // to get from 255 to 256.
  keys.type_slowly(std::string(255, 'a')).pause().type("b").key(kRight).key(kTab).key(kEnter);
  const auto result = run();
  EXPECT_EQ(result.line, std::string(255, 'a'));
  EXPECT_EQ(console.music.waits, 3);  // the character, Right's blank, Tab's blanks
}

// The limit is on the length that results, not on the number of keys: replacing a character in a
// full line doesn't lengthen it, so there is no beep.
TEST_F(Editor, OverwriteWithinAFullLineIsAccepted) {
  keys.type(std::string(255, 'a')).key(kHome).type("b").key(kEnter);
  EXPECT_EQ(run().line, "b" + std::string(254, 'a'));
  EXPECT_EQ(console.music.waits, 0);
}

TEST_F(Editor, WaitingKeysFormOneBatchRefusedWhole) {
  // The ten letters would make 260, so the whole batch goes with a single beep, although five of
  // them would have fitted. The first pause matters: without it the last ten a's would share a
  // batch with "bcdefg", and 240 + 16 = 256 would be refused together.
  keys.type(std::string(250, 'a')).pause().type("bcdefghijk").pause().key(kEnter);
  EXPECT_EQ(run().line, std::string(250, 'a'));
  EXPECT_EQ(console.music.waits, 1);
}

// The same ten letters as above, but one to a batch: "b" to "f" fill the line to 255, and "g" to
// "k" are refused singly, with a beep for each.
TEST_F(Editor, SlowKeysAreEachTheirOwnBatch) {
  keys.type(std::string(250, 'a')).type_slowly("bcdefghijk").pause().key(kEnter);
  EXPECT_EQ(run().line, std::string(250, 'a') + "bcdef");
  EXPECT_EQ(console.music.waits, 5);
}

TEST_F(Editor, BatchesHoldAtMost16Characters) {
  // Twenty keys are waiting. The first sixteen, "0" to "F", would make 266 and are refused with
  // one beep; "wxyz" is then a batch of its own and brings the line to 254.
  keys.type(std::string(250, 'a')).pause().type("0123456789ABCDEFwxyz").pause().key(kEnter);
  EXPECT_EQ(run().line, std::string(250, 'a') + "wxyz");
  EXPECT_EQ(console.music.waits, 1);
}

TEST_F(Editor, TabRunsToTheNextMultipleOf8) {
  for (std::size_t typed = 0; typed <= 17; ++typed) {
    SCOPED_TRACE(typed);
    console.screen.new_line();
    keys.type(std::string(typed, 'a')).key(kTab).key(kEnter);
    // The division rounds down, so a position that is already a multiple of 8 moves a full eight
    // on: 7 gives 8, 8 gives 16 and 17 gives 24.
    EXPECT_EQ(run().line.size(), (typed / 8 + 1) * 8);
  }
}

// Ctrl-Left from the end and Ctrl-Right from the start, over the edges of
// the word characters 0-9, A-Z and a-z.
struct WordCase {
  const char* line;
  int left;   // edit position after Ctrl-Left from the end
  int right;  // edit position after Ctrl-Right from the start
};

TEST_F(Editor, WordsAreRunsOfDigitsAndLetters) {
  // The separators sit right beside the ranges in ASCII: "/" and ":" around the digits, "@" and
  // "[" around the capitals, "`" and "{" around the small letters. A range one too wide would join
  // the two m's into one word, and the jump would miss position 2. The first case has both ends of
  // the three ranges inside one word.
  const WordCase cases[] = {
      {"m 09AZazm", 2, 2}, {"m/m", 2, 2}, {"m:m", 2, 2}, {"m@m", 2, 2},
      {"m[m", 2, 2},       {"m`m", 2, 2}, {"m{m", 2, 2}, {"m\x80m", 2, 2},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(c.line);
    for (const bool from_end : {true, false}) {
      console.screen.new_line();
      keys.watch(console.screen);
      keys.type(c.line);
      if (!from_end) keys.key(kHome);
      // The pause makes the editor wait and so place the cursor before Enter is read; with Enter
      // already waiting, the move need not have been drawn.
      keys.key(from_end ? kWordLeft : kWordRight).pause().key(kEnter);
      run();
      // The last entry is the one for Enter. There is no prompt after new_line(), so position p is
      // column p + 1.
      EXPECT_EQ(keys.columns_at_read.back(), 1 + (from_end ? c.left : c.right));
    }
  }
}

// Insert mode on at position 1, one key, then a wait: the cursor's shape
// tells whether insert mode is still on.
struct InsertCase {
  const char* name;
  Key key;
  bool insert_after;
};

TEST_F(Editor, EditKeysThatSwitchInsertModeOffAndThoseThatKeepIt) {
  const InsertCase cases[] = {
      {"Left", kLeft, false},
      {"Right", kRight, false},
      {"Home", kHome, false},
      {"End", kEnd, false},
      {"Ctrl-Left", kWordLeft, false},
      {"Ctrl-Right", kWordRight, false},
      {"Ctrl-End", kEraseToEnd, false},
      {"Esc", kEsc, false},
      {"Ctrl-U", kCtrlU, false},
      {"Ctrl-J", kCtrlJ, false},
      {"Backspace", kBackspace, true},
      {"Del", kDel, true},
      {"Tab", kTab, true},
      {"Ctrl-T", kCtrlT, true},
      {"Up (a beep)", kUp, true},
      {"F1 (nothing)", kF1, true},
  };
  for (const InsertCase& c : cases) {
    SCOPED_TRACE(c.name);
    console.screen.new_line();
    keys.watch(console.screen);
    // Home and Right come before Ins because both of them switch insert mode off. The pause has
    // the cursor drawn in its current shape before Enter is read.
    keys.type("abc").key(kHome).key(kRight).key(kIns).key(c.key).pause().key(kEnter);
    run();
    EXPECT_EQ(keys.shapes_at_read.back(), c.insert_after ? CursorShape::half_block : CursorShape::underline);
  }
}

// A key that only beeps, at a prompt where the cursor shows, and a typed
// character refused by a full line: the bell byte alone, in one write, the
// cursor shown as it was (no hide before it, no show after it).
TEST_F(Editor, ABeepIsOneWriteOfTheBellAlone) {
  const Key beeping[] = {kUp, Key::of_byte(0x07)};
  for (const Key& beep : beeping) {
    // A script of its own for each pass, so that the recorded entries start empty and the indexes
    // below mean this pass's keys: 0 is "a", 1 the beep key, 2 "b" and 3 Enter.
    ScriptedKeys script;
    script.watch(console.screen, &console.terminal);
    script.pause().type("a").pause().key(beep).pause().type("b").pause().key(kEnter);
    LineEditor editor(console.screen, &console.screen, script, false);
    EXPECT_EQ(editor.read_line().line, "ab");
    ASSERT_EQ(script.writes_at_read.size(), 4u);
    // From the read of the beep key to the read of "b" lies just what the beep key caused.
    EXPECT_EQ(script.writes_at_read[2] - script.writes_at_read[1], 1);
    EXPECT_EQ(console.terminal.bytes.substr(script.bytes_at_read[1],
                                            script.bytes_at_read[2] - script.bytes_at_read[1]),
              "\a");
    console.screen.new_line();
  }
  ScriptedKeys full;
  full.watch(console.screen, &console.terminal);
  full.type(std::string(LineEditor::max_length, 'x')).pause().type("y").pause().key(kEnter);
  LineEditor editor(console.screen, &console.screen, full, false);
  EXPECT_EQ(editor.read_line().line.size(), LineEditor::max_length);
  // The last two entries are for "y" and Enter, so the bytes between them are what refusing "y"
  // sent. Counting from the end keeps this independent of how many keys filled the line.
  const std::size_t n = full.bytes_at_read.size();
  EXPECT_EQ(console.terminal.bytes.substr(full.bytes_at_read[n - 2],
                                          full.bytes_at_read[n - 1] - full.bytes_at_read[n - 2]),
            "\a");
}

// The typed text is still a waiting batch when Left arrives and has to enter the line first. Left
// then steps back onto "c", which "X" replaces; applied to a still empty line, Left would have had
// nothing to pass.
TEST_F(Editor, AnEditKeyEntersTheBatchFirst) {
  keys.type("abc").key(kLeft).type("X").key(kEnter);
  EXPECT_EQ(run().line, "abX");
}

TEST_F(Editor, RedirectedInputBatchesBy16WhateverIsWaiting) {
  // 300 bytes: 15 batches fit (240), the next three would pass 255 and are
  // refused, the last 12 fit again.
  keys.type_slowly(std::string(300, 'x')).key(kEnter);
  // Redirected input ignores the pauses of type_slowly. At the keyboard the same script would make
  // batches of one: 255 characters kept and 45 beeps.
  const auto result = run(/*redirected=*/true);
  EXPECT_EQ(result.line, std::string(252, 'x'));
  EXPECT_EQ(console.music.waits, 3);
}

TEST_F(Editor, ABurstOfTypingCostsOneTerminalWrite) {
  keys.watch(console.screen, &console.terminal);
  keys.pause().type("x").pause().type("abcdefghij").pause().key(kEnter);
  run();
  // Entry 0 is for "x", 1 to 10 for the burst and 11 for Enter. The burst's ten characters are
  // read without a write in between and then drawn together.
  ASSERT_EQ(keys.writes_at_read.size(), 12u);
  EXPECT_EQ(keys.writes_at_read[11] - keys.writes_at_read[1], 1);  // the burst, up to Enter
  EXPECT_EQ(keys.writes_at_read[1] - keys.writes_at_read[0], 1);   // the x
}

TEST_F(Editor, LongLineContinuesOnTheNextRow) {
  keys.type(std::string(85, 'x')).key(kEnter);
  run();
  EXPECT_EQ(row_text(console.screen, 1), std::string(80, 'x'));
  EXPECT_EQ(row_text(console.screen, 2), std::string(5, 'x'));
  EXPECT_EQ(test::model_of(console.screen).row(), 2);
  EXPECT_EQ(test::model_of(console.screen).column(), 6);
}

// The inserted "Z" pushes the last "x" of row 1 over the edge, so row 2 grows from five to six and
// the cursor ends at column 7.
TEST_F(Editor, EditingAcrossTheRowBoundary) {
  keys.type(std::string(85, 'x')).key(kHome).key(kIns).type("Z").key(kEnd).key(kEnter);
  EXPECT_EQ(run().line, "Z" + std::string(85, 'x'));
  EXPECT_EQ(row_text(console.screen, 1), "Z" + std::string(79, 'x'));
  EXPECT_EQ(row_text(console.screen, 2), std::string(6, 'x'));
  EXPECT_EQ(test::model_of(console.screen).row(), 2);
  EXPECT_EQ(test::model_of(console.screen).column(), 7);

  // No new_line() here: the second line starts where the first one left the cursor. Home and
  // Ctrl-End must stop at that start and leave the six x's before it alone.
  keys.key(kHome).key(kEraseToEnd).type("ab").key(kEnter);
  EXPECT_EQ(run().line, "ab");  // a new line, started at row 2 column 7
  EXPECT_EQ(row_text(console.screen, 2), std::string(6, 'x') + "ab");
}

// The line goes from 85 characters to 84, to none and then to two. Both rows must lose what the
// longer echo put there, not just the row that the cursor is on.
TEST_F(Editor, ShorterLineIsBlankedAcrossRows) {
  keys.type(std::string(85, 'x')).key(kHome).key(kDel).key(kHome).key(kEraseToEnd).type("ok").key(kEnter);
  EXPECT_EQ(run().line, "ok");
  EXPECT_EQ(row_text(console.screen, 1), "ok");
  EXPECT_EQ(row_text(console.screen, 2), "");
  EXPECT_EQ(test::model_of(console.screen).row(), 1);
  EXPECT_EQ(test::model_of(console.screen).column(), 3);
}

TEST_F(Editor, CursorAtTheRowEndShowsOnTheNextRow) {
  keys.watch(console.screen);
  console.screen.put_text(std::string(78, '-'));
  // The dashes leave the cursor at column 79. It is still there when "b" is read, because "a"
  // isn't drawn while another key waits, hence 79 twice.
  keys.type("ab").pause().key(kLeft).pause().key(kEnter);
  run();
  // After "ab" the pending wrap shows as column 1 of row 2; Left goes back
  // to column 80 of row 1.
  EXPECT_EQ(keys.columns_at_read, (std::vector<int>{79, 79, 1, 80}));
  EXPECT_EQ(test::model_of(console.screen).cell(1, 80), 'b');
  EXPECT_EQ(test::model_of(console.screen).row(), 1);
}

// After a last character in column 80 the cursor must really be on the next row, not left with a
// wrap pending at the end of row 1.
TEST_F(Editor, FullRowLineLeavesTheCursorAtTheNextRowStart) {
  keys.type(std::string(80, 'x')).key(kEnter);
  run();
  EXPECT_EQ(test::model_of(console.screen).row(), 2);
  EXPECT_EQ(test::model_of(console.screen).column(), 1);
  EXPECT_EQ(row_text(console.screen, 2), "");
}

TEST_F(Editor, PromptEndingAtTheLastColumnStartsEditingOnTheNextRow) {
  // Eighty dashes fill the row and leave the wrap pending. The editor has to settle that before it
  // fixes the line's start, or its positions would be counted from the wrong row.
  console.screen.put_text(std::string(80, '-'));
  keys.type("ab").key(kEnter);
  run();
  EXPECT_EQ(row_text(console.screen, 2), "ab");
  EXPECT_EQ(test::model_of(console.screen).column(), 3);
}

TEST_F(Editor, TheWindowScrollsAtItsBottom) {
  console.screen.print_line("top");
  // print_line leaves the cursor on row 2, and 22 more lines bring it to row 24. Prompt and line
  // need 87 cells, a row and seven more, so the text scrolls up by one and row 25 stays blank.
  for (int i = 0; i < 22; ++i) console.screen.new_line();
  console.screen.put_text("? ");
  ASSERT_EQ(test::model_of(console.screen).row(), 24);
  // Home comes after the scroll, so the editor must have moved the line's start up with the text:
  // "A" belongs on row 23 behind the prompt, not on row 24 where editing began.
  keys.type(std::string(85, 'x')).key(kHome).type("A").key(kEnd).key(kEnter);
  EXPECT_EQ(run().line, "A" + std::string(84, 'x'));
  EXPECT_EQ(row_text(console.screen, 1), "");  // "top" scrolled away
  EXPECT_EQ(row_text(console.screen, 23), "? A" + std::string(77, 'x'));
  EXPECT_EQ(row_text(console.screen, 24), std::string(7, 'x'));
  EXPECT_EQ(row_text(console.screen, 25), "");
  EXPECT_EQ(test::model_of(console.screen).row(), 24);
  EXPECT_EQ(test::model_of(console.screen).column(), 8);
}

TEST_F(Editor, BreakLeavesTheCursorAfterTheTypedLine) {
  console.screen.put_text("> ");
  keys.type("abc").key(kHome).key(kCtrlC);
  const auto result = run();
  EXPECT_EQ(result.ending, LineEditor::Ending::break_key);
  EXPECT_EQ(result.line, "abc");
  // A break moves the cursor past the whole line, to column 6, even though Home had set the edit
  // position to 0. Enter leaves it at the edit position instead, as
  // enter_mid_line_keeps_the_whole_line shows.
  EXPECT_EQ(test::model_of(console.screen).column(), 6);
  EXPECT_EQ(test::model_of(console.screen).cursor_shape(), CursorShape::hidden);
}

TEST_F(Editor, BreakEntersTheBatchBeforeIt) {
  // The break comes here as a kind of key of its own, not as the byte 0x03, and ends the line in
  // the same way. "ab" is still a waiting batch at that moment and must be echoed before the line
  // ends.
  keys.type("ab").key(Key{Key::Kind::break_key});
  const auto result = run();
  EXPECT_EQ(result.ending, LineEditor::Ending::break_key);
  EXPECT_EQ(row_text(console.screen, 1), "ab");
  EXPECT_EQ(test::model_of(console.screen).column(), 3);
}

TEST_F(Editor, EndOfInputLeavesTheCursorAfterTheTypedLine) {
  // The byte 0x1D is Left, so the edit position is 3 when the input ends; the cursor still goes to
  // column 5, after the "d".
  keys.type("abcd").key(Key::of_byte(0x1D)).key(Key{Key::Kind::end_of_input});
  const auto result = run(/*redirected=*/true);
  EXPECT_EQ(result.ending, LineEditor::Ending::end_of_input);
  EXPECT_EQ(result.line, "abcd");
  EXPECT_EQ(test::model_of(console.screen).column(), 5);
}

TEST_F(Editor, RedirectedBytesActLikeTheirKeys) {
  // Backspace takes the "b", and the line feed neither ends the line nor enters it. Esc then
  // erases what there is, 0x1D steps back onto the "y", and "Z" replaces it.
  keys.type(
      "ab\x08"
      "c\nd\xFD\x1A\x7F\x1B"
      "xy\x1D"
      "Z\r");
  EXPECT_EQ(run(/*redirected=*/true).line, "xZ");
  // Esc wiped the first line's odd bytes, so this line shows what becomes of them: 0xFD and 0x7F
  // are kept as characters, and the line feed is dropped.
  keys.type("1\n2\xFD\x7F\r");
  EXPECT_EQ(run(/*redirected=*/true).line, "12\xFD\x7F");
}

TEST(EditorWithoutEcho, TouchesNothingButTheBeep) {
  TestConsole console;
  ScriptedKeys keys;
  keys.type(std::string(260, 'q')).key(kEnter);  // 15 batches fit, the 16th does not
  // A null echo is allowed and means that nothing is drawn. After the refused 16th batch the
  // remaining four characters still fit, which gives 240 + 4 = 244.
  LineEditor editor(console.stream_screen, nullptr, keys, /*redirected=*/true);
  EXPECT_EQ(editor.read_line().line, std::string(244, 'q'));
  EXPECT_EQ(console.terminal.bytes, "");
  EXPECT_EQ(console.stream.bytes, "\x07");  // the refused batch's beep goes to standard output
}

}  // namespace
}  // namespace tvg
