// The input operation: prompt, accepted values, the redo layout with and
// without a conversion error, break, the end of redirected input, and the
// redirected standard streams.
#include "console/line_input.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/errors.hpp"
#include "console/console_fixture.hpp"
#include "support/console_screen_probe.hpp"

namespace tvg {
namespace {

using testing_support::row_text;
using testing_support::ScriptedKeys;
using testing_support::TestConsole;

// The order of the members matters: `input` is built from `console` and `keys`, and C++
// initialises members in the order they are declared, so both must stay above it.
class Input : public ::testing::Test {
 protected:
  // Puts the cursor at the start of row `row`.
  void go_to_row(int row) {
    // Counts from row 1, so it holds only on a fresh console: `go_to_row(5)` writes four line
    // ends.
    for (int r = 1; r < row; ++r) console.screen.new_line();
  }
  TestConsole console;
  ScriptedKeys keys;
  LineInput input{console.screen, &console.screen, keys, /*redirected=*/false};
};

TEST_F(Input, PromptIsFollowedByAQuestionMarkAndABlank) {
  keys.watch(console.screen);
  keys.type("x\r");
  EXPECT_EQ(input.input_text("Your handle"), "x");
  // "Your handle" takes 11 columns and "? " two more, so the first key is read at column 14.
  EXPECT_EQ(keys.columns_at_read.front(), 14);
  EXPECT_EQ(row_text(console.screen, 1), "Your handle? x");
  EXPECT_EQ(test::model_of(console.screen).row(), 2);
  EXPECT_EQ(test::model_of(console.screen).column(), 1);
}

TEST_F(Input, MenuPromptStartsTypingAtColumn52) {
  keys.watch(console.screen);
  keys.type("3\r");
  // 32 blanks, 17 characters of prompt and "? " fill columns 1 to 51.
  EXPECT_EQ(input.input_number(std::string(32, ' ') + "Please Choose One"), 3.0f);
  EXPECT_EQ(keys.columns_at_read.front(), 52);
}

TEST_F(Input, AResizeWhileTypingRedrawsAndKeepsTheValue) {
  keys.watch(console.screen);
  // Each key is one read: 4, the resize, 2 and Enter. The window is recorded as a read starts, so
  // index 2, the read that gets the 2, is the first to see the new size.
  keys.type("4").key(Key::of_resize(24, 70)).type("2\r");
  EXPECT_EQ(input.input_number("Choice"), 42.0f);
  ASSERT_EQ(keys.windows_at_read.size(), 4u);
  EXPECT_EQ(keys.windows_at_read[2].rows, 24);
  EXPECT_EQ(keys.windows_at_read[2].columns, 70);
  EXPECT_EQ(row_text(console.screen, 1), "Choice? 42");
}

TEST_F(Input, EnterAloneGivesTheEmptyTextOrZero) {
  keys.type("\r\r");
  EXPECT_EQ(input.input_text("Name"), "");
  EXPECT_EQ(input.input_number("Choice"), 0.0f);
  EXPECT_EQ(row_text(console.screen, 2), "Choice?");
  EXPECT_EQ(test::model_of(console.screen).row(), 3);
}

TEST_F(Input, TextIsTrimmedOrUnquoted) {
  // The blanks around the first answer are dropped. In the second, the quotes go and the comma
  // inside them stays part of the text.
  keys.type("  hello  \r\"a, b\"\r");
  EXPECT_EQ(input.input_text("Q"), "hello");
  EXPECT_EQ(input.input_text("Q"), "a, b");
}

TEST_F(Input, EnterInsideAWrappedLineEndsItBelowTheEditPosition) {
  // After "Q? " the first row has room for 77 of the 90 characters and 13 wrap onto row 2. Home
  // takes the edit position back to row 1, yet Enter must still return the whole line, not just
  // the part before the cursor.
  keys.type(std::string(90, 'x')).key(Key::of_name(KeyName::home)).type("\r");
  EXPECT_EQ(input.input_text("Q"), std::string(90, 'x'));
  EXPECT_EQ(test::model_of(console.screen).row(), 2);  // the edit position was on row 1
  EXPECT_EQ(test::model_of(console.screen).column(), 1);
}

struct RedoCase {
  const char* name;
  std::string answer;
  const char* message;  // nullptr: the line did not match
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `RedoCase`. Failures then show the case's name instead of the raw bytes of the struct.
void PrintTo(const RedoCase& c, std::ostream* os) { *os << c.name; }

// `Input` derives from the plain `Test`; the second base adds the `GetParam()` that `TEST_P`
// needs.
class Redo : public Input, public ::testing::WithParamInterface<RedoCase> {};

TEST_P(Redo, ShowsRedoFromStartAndAsksAgainBelow) {
  const RedoCase& c = GetParam();
  go_to_row(5);
  // The prompt is on row 5 and row 6 stays blank. Without a message, "Redo from start" is on row
  // 7, the second prompt on row 8 and the cursor ends on row 9; a message takes row 7 and pushes
  // each of these down by one, which is why `row` is counted along.
  keys.type(c.answer + "\r2\r");
  EXPECT_EQ(input.input_number("Choice"), 2.0f);
  EXPECT_EQ(row_text(console.screen, 5), "Choice? " + c.answer);
  EXPECT_EQ(row_text(console.screen, 6), "");
  int row = 7;
  if (c.message != nullptr) {
    EXPECT_EQ(row_text(console.screen, row++), c.message);
  }
  EXPECT_EQ(row_text(console.screen, row++), "Redo from start");
  EXPECT_EQ(row_text(console.screen, row++), "Choice? 2");
  EXPECT_EQ(test::model_of(console.screen).row(), row);
  EXPECT_EQ(test::model_of(console.screen).column(), 1);
}

// The first three answers do not read as one number, so they get no message. The last two do and
// fail only in the conversion: 1E39, for example, is above the largest float, about 3.4E38.
INSTANTIATE_TEST_SUITE_P(Answers, Redo,
                         ::testing::Values(RedoCase{"not_a_number", "abc", nullptr},
                                           RedoCase{"trailing_letter", "1.5x", nullptr},
                                           RedoCase{"two_items", "1,2", nullptr},
                                           RedoCase{"overflow", "1E39", "Overflow"},
                                           RedoCase{"type_mismatch", "1.5%", "Type mismatch"}));

TEST_F(Input, TextWithAnUnquotedCommaIsAskedAgain) {
  // Unquoted, the comma makes two items where one is wanted; the same text in quotes is accepted.
  keys.type("Board1, Board2\r\"Board1, Board2\"\r");
  EXPECT_EQ(input.input_text("Boards"), "Board1, Board2");
  EXPECT_EQ(row_text(console.screen, 3), "Redo from start");
}

TEST_F(Input, RedoAtTheBottomScrollsTheWindow) {
  go_to_row(24);
  keys.type("1E39\r7\r");
  EXPECT_EQ(input.input_number("N"), 7.0f);
  // Five line ends from row 24, each scrolling: the prompt row is now row 19.
  EXPECT_EQ(row_text(console.screen, 19), "N? 1E39");
  EXPECT_EQ(row_text(console.screen, 20), "");
  EXPECT_EQ(row_text(console.screen, 21), "Overflow");
  EXPECT_EQ(row_text(console.screen, 22), "Redo from start");
  EXPECT_EQ(row_text(console.screen, 23), "N? 7");
  EXPECT_EQ(row_text(console.screen, 24), "");
  // Scrolling moves rows 1 to 24 only, so nothing may turn up on row 25.
  EXPECT_EQ(row_text(console.screen, 25), "");
}

TEST_F(Input, BreakDiscardsWaitingKeysAndEndsTheProgram) {
  console.screen.put_text("> ");
  keys.type("1")
      .key(Key::of_name(KeyName::home))
      .type(
          "\x03"
          "2\r");
  try {
    (void)input.input_number("Choice");
    FAIL() << "input returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.kind, ProgramEnd::Kind::break_key);
  }
  // The 2 and the Enter still waiting behind the Ctrl-C.
  EXPECT_EQ(keys.discarded, 2);
  EXPECT_EQ(row_text(console.screen, 1), "> Choice? 1");
  // "> Choice? 1" fills 11 columns. Home had put the edit position on the 1, at column 11, so
  // break must first move the cursor past the end of the typed text.
  EXPECT_EQ(test::model_of(console.screen).column(), 12);  // where "*Break*" will follow the typed 1
  EXPECT_EQ(test::model_of(console.screen).cursor_shape(), CursorShape::hidden);
}

TEST_F(Input, BreakKeyFromASignalActsLikeCtrlC) {
  keys.type("ab").key(Key{Key::Kind::break_key});
  EXPECT_THROW((void)input.input_text("Q"), ProgramEnd);
  EXPECT_EQ(test::model_of(console.screen).column(), 6);
}

TEST(RedirectedInput, EndOfInputRaisesError62AfterTheTypedLine) {
  TestConsole console;
  ScriptedKeys keys;
  LineInput input{console.screen, &console.screen, keys, /*redirected=*/true};
  // Enter alone ends a line, so the line feed after it is still queued when the second prompt
  // starts. The second line never gets its Enter: "ab" must raise the error rather than be
  // converted, which would ask again.
  keys.type("2\r\n").type("ab").key(Key{Key::Kind::end_of_input});
  EXPECT_EQ(input.input_number("N"), 2.0f);  // the 0A is ignored at the next prompt
  try {
    (void)input.input_number("N");
    FAIL() << "input returned";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number, 62);
  }
  EXPECT_EQ(row_text(console.screen, 1), "N? 2");
  EXPECT_EQ(row_text(console.screen, 2), "N? ab");
  // No line end follows the unfinished line: the cursor stays right behind "N? ab".
  EXPECT_EQ(test::model_of(console.screen).column(), 6);
}

TEST(RedirectedInput, EchoesOnTheScreenWhenOutputIsTheConsole) {
  TestConsole console;
  ScriptedKeys keys;
  LineInput input{console.screen, &console.screen, keys, /*redirected=*/true};
  // The byte FD is kept as a character, while 1A is dropped from both the value and the echo.
  keys.type("x\xFD\x1A\r");
  EXPECT_EQ(input.input_text("T"), "x\xFD");
  EXPECT_EQ(row_text(console.screen, 1), "T? x\xFD");
  EXPECT_EQ(console.stream.bytes, "");
}

TEST(RedirectedOutput, StreamGetsPromptAndLineAndTheScreenGetsTheEcho) {
  TestConsole console;
  ScriptedKeys keys;
  LineInput input{console.stream_screen, &console.screen, keys, /*redirected=*/false};
  keys.type("abc\r12\r");
  EXPECT_EQ(input.input_number("Choice"), 12.0f);
  // Prompts and messages go to the stream alone, so the screen rows checked below hold just what
  // was typed, the rejected "abc" included.
  EXPECT_EQ(console.stream.bytes, "Choice? abc\r\n\r\nRedo from start\r\nChoice? 12\r\n");
  // The echo, with a line end of its own after each accepted line.
  EXPECT_EQ(row_text(console.screen, 1), "abc");
  EXPECT_EQ(row_text(console.screen, 2), "12");
  EXPECT_EQ(test::model_of(console.screen).row(), 3);
  EXPECT_NE(console.terminal.bytes, "");
}

TEST(RedirectedOutput, TheEchoShowsBeforeABeepAndTheLineEndAtOnce) {
  TestConsole console;
  ScriptedKeys keys;
  LineInput input{console.stream_screen, &console.screen, keys, /*redirected=*/false};
  bool echo_shown_at_wait = false;
  console.music.on_wait = [&] {
    echo_shown_at_wait = console.terminal.bytes.find("ab") != std::string::npos;
  };
  // The up key has no use in a line: it beeps and leaves the text as it was. The beep waits for
  // the music first, and that wait runs the hook above.
  keys.type("ab").key(Key::of_name(KeyName::up)).pause().key(Key::of_byte('\r'));
  EXPECT_EQ(input.input_text("Q"), "ab");
  EXPECT_EQ(console.music.waits, 1);
  EXPECT_TRUE(echo_shown_at_wait);
  // The bell comes before "ab" because the stream gets the typed line only at Enter, in its final
  // form.
  EXPECT_EQ(console.stream.bytes, "Q? \aab\r\n");  // the bell goes into the stream
  // Enter moves the terminal's cursor to the next row at once, not at the
  // next prompt's wait: nothing is left to show.
  EXPECT_EQ(test::model_of(console.screen).row(), 2);
  // Presenting an unchanged screen writes nothing, so an equal count shows that Enter had already
  // presented the line end.
  const int writes = console.terminal.writes;
  console.screen.present();
  EXPECT_EQ(console.terminal.writes, writes);
}

TEST(RedirectedOutput, NothingIsEchoedWhenInputIsRedirectedToo) {
  TestConsole console;
  ScriptedKeys keys;
  LineInput input{console.stream_screen, nullptr, keys, /*redirected=*/true};
  // The literals are split because a hex escape takes in every hex digit after it: "\x08" directly
  // followed by 6 would be read as one escape.
  keys.type(
      "\x07"
      "5\x08"
      "6\r");
  EXPECT_EQ(input.input_number("N"), 6.0f);
  // The 5 was erased before Enter, so it never reaches the stream; the bell did so at once.
  EXPECT_EQ(console.stream.bytes,
            "N? \x07"
            "6\r\n");
  EXPECT_EQ(console.terminal.bytes, "");
  EXPECT_EQ(row_text(console.screen, 1), "");
}

}  // namespace
}  // namespace tvg
