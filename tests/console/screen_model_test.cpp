// The console screen: wrapping, scrolling, control bytes, the fit rule,
// clearing with the key-number row and the beep; and the stream screen of
// console stream mode.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console_screen.hpp"
#include "console/stream_screen.hpp"
#include "fakes.hpp"
#include "support/console_screen_probe.hpp"

namespace tvg {
namespace {

using testing::FakeMusic;
using testing::RecordingStream;
using testing::RecordingTerminal;
using testing::row_of;

// Drives ConsoleScreen and StreamScreen with fake terminal, stream and music objects and checks
// what they draw, write and remember. Console cases put the cursor somewhere, run one operation,
// then read cells and cursor back through the probe; few of them look at terminal bytes, because
// output stays pending until present or beep. Stream cases compare the bytes written, and find the
// stream's column indirectly with column_after, which tries text lengths against the fit rule.
// Rows and columns count from 1, and column 81 on an 80-column row means that the row is full but
// the wrap has not happened yet.
class ScreenModel : public ::testing::Test {
 protected:
  // Each test starts from a cleared screen with the cursor at 1,1. The clear is not presented
  // here, so it is still pending output when the test body begins.
  void SetUp() override { screen.clear_screen(); }
  // Cursor to (row, column) by line ends and glyphs only; column 81 is the pending wrap.
  void place(int row, int column) {
    // The clear makes place usable inside a loop: nothing of the previous case is left. Afterwards
    // the cells left of the cursor hold dots and the cell under it is blank, which the fit and
    // bell tests rely on. Rows above 24 would scroll the window instead of moving down.
    screen.clear_screen();
    for (int r = 1; r < row; ++r) screen.new_line();
    for (int c = 1; c < column; ++c) screen.put_glyph('.');
  }
  void expect_cursor(int row, int column) {
    EXPECT_EQ(test::model_of(screen).row(), row);
    EXPECT_EQ(test::model_of(screen).column(), column);
  }

  // The order of the members matters: screen is built from the address of terminal and a reference
  // to music, so both must be constructed before it and destroyed after it.
  RecordingTerminal terminal;
  FakeMusic music;
  ConsoleScreen screen{ScreenOptions{}, &terminal, music};
};

TEST_F(ScreenModel, RowFillsToLastColumnThenWrapsOnTheNextCharacter) {
  screen.put_text(std::string(80, 'a'));
  // A wrap done at once would give 2,1 here. The 81st character carries it out and then lands in
  // column 1 of the new row.
  expect_cursor(1, 81);  // pending wrap
  EXPECT_EQ(test::model_of(screen).cell(1, 80), 'a');
  EXPECT_EQ(row_of(screen, 2), "");
  screen.put_glyph('B');
  EXPECT_EQ(test::model_of(screen).cell(2, 1), 'B');
  expect_cursor(2, 2);
}

TEST_F(ScreenModel, LineEndAfterAFullRowMakesNoEmptyRow) {
  // The full row leaves the cursor at 1,81, and the line end turns that into 2,1. If the pending
  // wrap and the line end each moved down, "next" would stand in row 3.
  screen.print_line(std::string(80, 'q'));
  screen.print_line("next");
  EXPECT_EQ(row_of(screen, 1), std::string(80, 'q'));
  EXPECT_EQ(row_of(screen, 2), "next");
  expect_cursor(3, 1);
}

TEST_F(ScreenModel, A132CharacterRowTakes80And52Cells) {
  std::string text;
  for (int i = 0; i < 132; ++i) text.push_back(static_cast<char>('A' + i % 26));
  screen.print_line(text);
  EXPECT_EQ(row_of(screen, 1), text.substr(0, 80));
  // 132 characters fill 80 cells and leave 52 for the second row. The letters run in a cycle of
  // 26, so a lost or doubled character at the break shows up in the comparison.
  EXPECT_EQ(row_of(screen, 2), text.substr(80));
  expect_cursor(3, 1);
}

TEST_F(ScreenModel, TextWindowScrollsAndLeavesTheLastRowAlone) {
  // Toggling the flag is followed by a clear, as it is clear_screen that writes the key-number
  // row. With that row filled, a scroll that wrongly included row 25 would be noticed.
  screen.toggle_key_number_flag();
  screen.clear_screen();
  const std::string key_row = row_of(screen, 25);
  for (int i = 1; i <= 24; ++i) screen.print_line(testing::numbered("line ", i));
  EXPECT_EQ(row_of(screen, 1), "line 2");
  EXPECT_EQ(row_of(screen, 23), "line 24");
  EXPECT_EQ(row_of(screen, 24), "");
  expect_cursor(24, 1);
  EXPECT_EQ(row_of(screen, 25), key_row);
  // Sixteen more lines scroll sixteen more times, which again leaves the newest line in row 23.
  for (int i = 25; i <= 40; ++i) screen.print_line(testing::numbered("line ", i));
  EXPECT_EQ(row_of(screen, 23), "line 40");
  EXPECT_EQ(row_of(screen, 25), key_row);
}

// One more than the largest byte, so it cannot collide with a value meant for put_char.
constexpr int kCursorBack = 256;

struct Move {
  const char* name;
  int op;  // a byte for put_char, or kCursorBack
  int from_row, from_column, to_row, to_column;
};

TEST_F(ScreenModel, ControlBytesAndCursorBackMoveAsTheTableSays) {
  // Tab stops are columns 1, 9, 17 and so on, and a tab from 73 or later ends at 81. In the
  // pending wrap the wrap comes first: 3,81 becomes 4,1 and the tab then goes to 4,9. Cursor back
  // from 81 gives column 80 of the same row. Row 24 is the lower limit: a line end there scrolls
  // and keeps the row, while 1C and 1F at the limit stay where they are.
  const Move moves[] = {
      {"tab from 1", 0x09, 3, 1, 3, 9},
      {"tab from 5", 0x09, 3, 5, 3, 9},
      {"tab from 8", 0x09, 3, 8, 3, 9},
      {"tab from 9", 0x09, 3, 9, 3, 17},
      {"tab from 73 to wrap", 0x09, 3, 73, 3, 81},
      {"tab from 80", 0x09, 3, 80, 3, 81},
      {"tab in pending wrap", 0x09, 3, 81, 4, 9},
      {"LF", 0x0A, 3, 10, 4, 1},
      {"CR", 0x0D, 3, 10, 4, 1},
      {"CR at window bottom", 0x0D, 24, 5, 24, 1},
      {"VT homes", 0x0B, 5, 7, 1, 1},
      {"1C right", 0x1C, 3, 10, 3, 11},
      {"1C at edge", 0x1C, 3, 80, 4, 1},
      {"1C at window corner", 0x1C, 24, 80, 24, 80},
      {"1C in pending wrap", 0x1C, 3, 81, 4, 1},
      {"1D left", 0x1D, 3, 10, 3, 9},
      {"1D at column 1", 0x1D, 3, 1, 2, 80},
      {"1D at home", 0x1D, 1, 1, 1, 1},
      {"1E up", 0x1E, 3, 10, 2, 10},
      {"1E at top", 0x1E, 1, 10, 1, 10},
      {"1F down", 0x1F, 3, 10, 4, 10},
      {"1F at window bottom", 0x1F, 24, 10, 24, 10},
      {"back", kCursorBack, 3, 10, 3, 9},
      {"back at column 1", kCursorBack, 3, 1, 2, 80},
      {"back in pending wrap", kCursorBack, 3, 81, 3, 80},
      {"back at home", kCursorBack, 1, 1, 1, 1},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.name);
    place(m.from_row, m.from_column);
    if (m.op == kCursorBack) {
      screen.cursor_back();
    } else {
      // The cast loses nothing, since each op other than kCursorBack in the table is a byte value.
      screen.put_char(static_cast<std::uint8_t>(m.op));
    }
    expect_cursor(m.to_row, m.to_column);
  }
}

TEST_F(ScreenModel, TabWritesBlanksOverWhatWasThere) {
  screen.put_text("abcdefghij");
  // 0B homes the cursor without erasing, so the old text is still there to be overwritten. After
  // the x the tab runs from column 2 to 9 and blanks columns 2 to 8; i and j in columns 9 and 10
  // survive.
  screen.put_char(0x0B);
  screen.put_text("x\t");
  EXPECT_EQ(row_of(screen, 1), "x       ij");
}

TEST_F(ScreenModel, LineEndAtWindowBottomScrollsOneRow) {
  // Row 24 is the last row of the text window on the default screen, reached here by 23 line ends.
  place(24, 1);
  screen.put_text("bottom");
  screen.put_char(0x0A);
  EXPECT_EQ(row_of(screen, 23), "bottom");
  EXPECT_EQ(row_of(screen, 24), "");
}

TEST_F(ScreenModel, FormFeedBlanksTheWindowButNotTheLastRow) {
  screen.toggle_key_number_flag();
  screen.clear_screen();
  screen.put_text("top");
  screen.new_line();
  screen.put_text("second");
  // Unlike clear_screen, which writes row 25 anew, the form feed must leave that row alone, so its
  // first key number is still there.
  screen.put_char(0x0C);
  EXPECT_EQ(row_of(screen, 1), "");
  EXPECT_EQ(row_of(screen, 2), "");
  EXPECT_EQ(row_of(screen, 25).substr(0, 1), "1");
  expect_cursor(1, 1);
}

TEST_F(ScreenModel, OtherBytesAreGlyphsUnderPutCharAndEveryByteUnderPutGlyph) {
  // These include bytes that terminals commonly act on, such as 08, 1B and 7F. The model must
  // store them as plain cells and move one column.
  const std::uint8_t glyph_bytes[] = {0x00, 0x01, 0x06, 0x08, 0x0E, 0x1B, 0x7F, 0x80, 0xDB, 0xFF};
  for (std::uint8_t b : glyph_bytes) {
    SCOPED_TRACE(static_cast<int>(b));
    place(2, 5);
    screen.put_char(b);
    EXPECT_EQ(test::model_of(screen).cell(2, 5), b);
    expect_cursor(2, 6);
  }
  // The same bytes that put_char acts on. Through put_glyph each must fill one cell and move one
  // column like a letter.
  const std::uint8_t acting_bytes[] = {0x07, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1D, 0x1E, 0x1F};
  for (std::uint8_t b : acting_bytes) {
    SCOPED_TRACE(static_cast<int>(b));
    place(2, 5);
    screen.put_glyph(b);
    EXPECT_EQ(test::model_of(screen).cell(2, 5), b);
    expect_cursor(2, 6);
  }
  EXPECT_EQ(music.waits, 0);  // 07 as a glyph does not beep
}

TEST_F(ScreenModel, BellByteBeepsWithoutMovingOrWriting) {
  place(2, 5);
  // The count is taken after place because its dots are still pending. The beep may present them
  // before the bell, so the test asks for more writes than before and looks at the last one, not
  // for exactly one.
  const auto writes_before = terminal.writes.size();
  screen.put_char(0x07);
  expect_cursor(2, 5);
  EXPECT_EQ(test::model_of(screen).cell(2, 5), ' ');
  EXPECT_EQ(music.waits, 1);
  ASSERT_GT(terminal.writes.size(), writes_before);
  EXPECT_EQ(terminal.writes.back(), "\a");
}

struct Fit {
  const char* name;
  int start_column;
  int length;
  int text_row, text_column;  // where the text starts
  int end_row, end_column;    // cursor after print_text
};

TEST_F(ScreenModel, FitRuleStartsTextsThatDoNotFitOnTheNextRow) {
  // From column c there are 81 - c free cells. At 60 that is 21, so 21 characters stay and 30 move
  // down. In the pending wrap none are free and even one character moves. From column 1 a text
  // starts in place however long it is. Length 255 from row 2 fills three rows and 15 cells of row
  // 5, ending at 5,16.
  const Fit cases[] = {
      {"30 at 60 moves down", 60, 30, 2, 1, 2, 31},   {"21 at 60 fills the row", 60, 21, 1, 60, 1, 81},
      {"80 at 1 fits", 1, 80, 1, 1, 1, 81},           {"255 at 2 moves down", 2, 255, 2, 1, 5, 16},
      {"256 at 1 starts there", 1, 256, 1, 1, 4, 17}, {"1 in pending wrap", 81, 1, 2, 1, 2, 2},
  };
  for (const Fit& f : cases) {
    SCOPED_TRACE(f.name);
    place(1, f.start_column);
    screen.print_text(std::string(static_cast<std::size_t>(f.length), 'x'));
    EXPECT_EQ(test::model_of(screen).cell(f.text_row, f.text_column), 'x');
    // The dot left by place must still stand just before the text, which shows that the text did
    // not start one cell too early.
    if (f.text_column > 1) {
      EXPECT_EQ(test::model_of(screen).cell(f.text_row, f.text_column - 1), '.');
    }
    // When a text moves down, the cell where it would have started must stay blank. A start column
    // of 81 has no such cell and is left out.
    if (f.text_row == 2 && f.start_column <= 80) {
      EXPECT_EQ(test::model_of(screen).cell(1, f.start_column), ' ');
    }
    expect_cursor(f.end_row, f.end_column);
  }
}

TEST_F(ScreenModel, EmptyTexts) {
  place(1, 81);
  screen.print_text("");
  expect_cursor(1, 81);  // nothing at all, not even the line end of the fit rule
  place(3, 1);
  // An empty line still ends its row, unlike the empty print_text above.
  screen.print_line("");
  expect_cursor(4, 1);
  EXPECT_EQ(row_of(screen, 3), "");
}

TEST_F(ScreenModel, PrintOperationsLeaveTheCursorHidden) {
  // A visible shape is set before each operation, so that finding it hidden proves the operation
  // changed it.
  screen.set_cursor_shape(CursorShape::underline);
  screen.print_text("a");
  EXPECT_EQ(test::model_of(screen).cursor_shape(), CursorShape::hidden);
  screen.set_cursor_shape(CursorShape::half_block);
  screen.clear_screen();
  EXPECT_EQ(test::model_of(screen).cursor_shape(), CursorShape::hidden);
}

TEST_F(ScreenModel, ClearScreenWritesTheKeyNumberRowWhenTheFlagIsOn) {
  screen.print_line("something");
  screen.toggle_key_number_flag();
  ASSERT_TRUE(test::model_of(screen).key_number_flag());
  screen.clear_screen();
  std::string expected;
  // Each number is padded to 8 columns, so ten fields fill the 80 columns and number 10 starts at
  // 9 * 8 + 1 = 73. The trailing blanks are then cut to match what row_of returns.
  for (int k = 1; k <= 10; ++k) {
    std::string field = std::to_string(k);
    field.resize(8, ' ');
    expected += field;
  }
  while (expected.back() == ' ') expected.pop_back();
  EXPECT_EQ(row_of(screen, 25), expected);
  EXPECT_EQ(test::model_of(screen).cell(25, 73), '1');
  EXPECT_EQ(test::model_of(screen).cell(25, 74), '0');
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(row_of(screen, r), "") << r;
  expect_cursor(1, 1);

  // With the flag off again, the clear must also remove the numbers left in row 25.
  screen.toggle_key_number_flag();
  screen.clear_screen();
  EXPECT_EQ(row_of(screen, 25), "");
}

TEST_F(ScreenModel, BeepShowsPendingOutputThenWaitsForTheTuneThenRingsOnce) {
  screen.put_glyph('X');  // not presented yet
  std::vector<std::size_t> writes_at_wait;
  bool x_shown_at_first_wait = false;
  // The hook runs inside beep, at the moment of the wait. It notes how many writes the terminal
  // had by then, and that count is also the index of the next write.
  music.on_wait = [&] {
    if (writes_at_wait.empty()) x_shown_at_first_wait = terminal.all().find('X') != std::string::npos;
    writes_at_wait.push_back(terminal.writes.size());
  };
  // The second beep has nothing pending, so between the two waits there may be one write, the
  // first bell. If the first wait saw 1 write, the second must see 2 and the test must end with 3.
  screen.beep();
  screen.beep();
  ASSERT_EQ(writes_at_wait.size(), 2u);
  EXPECT_TRUE(x_shown_at_first_wait);
  // Each wait is followed by exactly one bell, and nothing else was pending.
  EXPECT_EQ(writes_at_wait[1], writes_at_wait[0] + 1);
  ASSERT_EQ(terminal.writes.size(), writes_at_wait[1] + 1);
  EXPECT_EQ(terminal.writes[writes_at_wait[0]], "\a");
  EXPECT_EQ(terminal.writes.back(), "\a");
}

TEST(ScreenGeometry, SmallerConsoleUsesItsOwnSize) {
  RecordingTerminal terminal;
  FakeMusic music;
  ScreenOptions options;
  // Width comes first. Ten rows leave a text window of nine, and 40 columns have room for five key
  // fields of 8.
  options.geometry = Geometry{40, 10};
  ConsoleScreen screen(options, &terminal, music);
  screen.toggle_key_number_flag();
  screen.clear_screen();
  EXPECT_EQ(row_of(screen, 10), "1       2       3       4       5");
  // Twelve line ends in a window of nine rows scroll four times: r5 reaches row 1, r12 stands in
  // row 8 and the cursor waits in the empty row 9.
  for (int i = 1; i <= 12; ++i) screen.print_line(testing::numbered("r", i));
  EXPECT_EQ(row_of(screen, 1), "r5");
  EXPECT_EQ(row_of(screen, 8), "r12");
  EXPECT_EQ(row_of(screen, 9), "");
  EXPECT_EQ(row_of(screen, 10), "1       2       3       4       5");
  // The cursor is at 34 after this text. The next tab stop is 41, one past the last column, hence
  // the pending wrap.
  screen.put_text(std::string(33, 'x'));
  screen.put_char(0x09);
  EXPECT_EQ(test::model_of(screen).column(), 41);  // tab runs to the pending wrap
}

TEST(ScreenGeometry, DegenerateSizesStillGiveATextWindow) {
  RecordingTerminal terminal;
  FakeMusic music;
  ScreenOptions options;
  options.geometry = Geometry{80, 1};
  ConsoleScreen screen(options, &terminal, music);
  screen.clear_screen();
  // A height of 1 is raised to 2, which leaves one text row beside the last row. Both line ends
  // below scroll within it, so the cursor stays in row 1.
  EXPECT_EQ(test::model_of(screen).geometry().height, 2);
  screen.print_line("a");
  screen.print_line("b");
  EXPECT_EQ(test::model_of(screen).row(), 1);

  options.geometry = Geometry{0, 0};  // a terminal that reports no size
  ConsoleScreen unknown(options, &terminal, music);
  EXPECT_EQ(test::model_of(unknown).geometry().width, 80);
  EXPECT_EQ(test::model_of(unknown).geometry().height, 25);
}

// The echo's screen of console stream mode must not blank the terminal at
// the first prompt, before anything was typed.
TEST(ScreenBeforeDrawing, TheTerminalIsLeftAsItWasUntilTheModelShowsSomething) {
  RecordingTerminal terminal;
  FakeMusic music;
  // The screen is made without clear_screen. Setting a shape, resizing and stepping back at home
  // show nothing, so present must stay silent until the first glyph.
  ConsoleScreen screen(ScreenOptions{}, &terminal, music);
  screen.set_cursor_shape(CursorShape::underline);
  screen.present();
  screen.resize(25, 80);
  screen.cursor_back();
  screen.present();
  EXPECT_TRUE(terminal.writes.empty());
  screen.put_glyph('a');
  screen.present();
  ASSERT_EQ(terminal.writes.size(), 1u);
  EXPECT_NE(terminal.writes[0].find('a'), std::string::npos);
}

// --- console stream mode ---

// The stream column after `steps` on a fresh stream screen, as print_text's
// fit rule finds it: from column c (2..81) a text of 81 - c bytes still fits
// on the row of 80 and a longer one starts on the next; from column 1 every
// text starts where it is. 0: past column 81, where not even an empty text
// fits.
int column_after(const std::function<void(StreamScreen&)>& steps) {
  // Each try needs a fresh screen, because the print itself moves the column being measured.
  const auto fits = [&steps](std::size_t length) {
    RecordingStream stream;
    FakeMusic music;
    StreamScreen screen(stream, music);
    steps(screen);
    // Steps may have written a line end of their own. Without this clear it could be taken for the
    // one the fit rule adds.
    stream.bytes.clear();
    screen.print_text(std::string(length, 'p'));
    return !stream.bytes.starts_with("\r\n");
  };
  // A text of 80 stays in place from column 1 alone, so this settles that case before the search.
  if (fits(80)) return 1;
  // The body sees lengths 79 down to 0, as the test comes before the decrement. The first length
  // that fits is the longest: after "abcd" and one more byte, 75 is the first to fit and the
  // column is 81 - 75 = 6.
  for (std::size_t length = 80; length-- > 0;) {
    if (fits(length)) return 81 - static_cast<int>(length);
  }
  return 0;
}

// The stream screen beside the console screen that shows the echo, as they
// are connected when only standard output is redirected.
class StreamMode : public ::testing::Test {
 protected:
  RecordingTerminal terminal;
  RecordingStream stream;
  FakeMusic music;
  // Both screens share one music object but have separate outputs, so a byte that went to the
  // wrong side can be seen in terminal or stream.
  ConsoleScreen echo_screen{ScreenOptions{}, &terminal, music};
  StreamScreen screen{stream, music};
};

struct StreamByte {
  std::uint8_t byte;
  // A std::string and not a C string, as one case expects a single zero byte, which a C string
  // would show as empty.
  std::string bytes;
  int column_after;  // starting from column 5
};

TEST_F(StreamMode, PutCharBytesAndStreamColumn) {
  const StreamByte cases[] = {
      {'A', "A", 6},     {0x0A, "\r\n", 1}, {0x0D, "\r\n", 1}, {0x09, "\t", 9},
      {0x0B, "\x0b", 1}, {0x0C, "\x0c", 1}, {0x07, "\a", 6},   {0x1C, "\x1c", 6},
      {0x1D, "\x1d", 6}, {0x1E, "\x1e", 6}, {0x1F, "\x1f", 6}, {0x00, std::string(1, '\0'), 6},
      {0xC9, "\xc9", 6}, {0x7F, "\x7f", 6},
  };
  for (const StreamByte& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    // The line end brings the stream back to column 1 whatever the previous case left, so that
    // "abcd" ends in column 5 each time.
    screen.new_line();
    screen.put_text("abcd");
    stream.bytes.clear();
    screen.put_char(c.byte);
    EXPECT_EQ(stream.bytes, c.bytes);
    // The column is measured on separate screens, so the probing does not disturb the one under
    // test.
    EXPECT_EQ(column_after([&c](StreamScreen& s) {
                s.put_text("abcd");
                s.put_char(c.byte);
              }),
              c.column_after);
  }
  // Byte 07 is in the table too: put_char passes it to the stream as an ordinary byte and does not
  // wait for the music as beep does.
  EXPECT_EQ(music.waits, 0);
  EXPECT_TRUE(terminal.writes.empty());
}

TEST(StreamColumn, TabStopsAndTheEightBitColumn) {
  // The column is kept modulo 256: 300 characters from column 1 give 301 - 256 = 45, and a tab
  // from there goes to the next stop, 49.
  const struct {
    std::string text;
    int column;
  } cases[] = {
      {"\t", 9},
      {"\tabcdefgh\t", 25},
      {"abcdefg\t", 9},  // from column 8, the last before a stop
      {"abcdefgh\t", 17},
      {std::string(300, 'x'), (1 + 300) % 256},
      {std::string(300, 'x') + "\t", 49},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 12));
    EXPECT_EQ(column_after([&c](StreamScreen& s) { s.put_text(c.text); }), c.column);
  }
}

TEST_F(StreamMode, PrintLineIsTheTextThenCrLfInOneWrite) {
  screen.print_line("Complete.");
  EXPECT_EQ(stream.bytes, "Complete.\r\n");
  // The count of one means the text and its line end went out together, not as two writes.
  EXPECT_EQ(stream.writes, 1);
  EXPECT_EQ(column_after([](StreamScreen& s) { s.print_line("Complete."); }), 1);
}

TEST_F(StreamMode, FitRuleUsesTheStreamColumnAndTextsNeverWrap) {
  // 59 dots put the stream in column 60, where 21 bytes fit exactly and 30 do not.
  screen.put_text(std::string(59, '.'));
  stream.bytes.clear();
  screen.print_text(std::string(21, 'a'));
  EXPECT_EQ(stream.bytes, std::string(21, 'a'));
  screen.new_line();
  screen.put_text(std::string(59, '.'));
  stream.bytes.clear();
  screen.print_text(std::string(30, 'b'));
  EXPECT_EQ(stream.bytes, std::string("\r\n").append(30, 'b'));
  stream.bytes.clear();
  // The stream is in column 31 after the 30 bytes, so the 200 start on a new line and then run on
  // unbroken past column 80.
  screen.print_line(std::string(200, 'c'));
  EXPECT_EQ(stream.bytes, std::string("\r\n").append(200, 'c').append("\r\n"));
}

TEST_F(StreamMode, ScreenOnlyOperationsWriteNothingAndKeepTheColumn) {
  // Taking the base type Screen lets the same steps run on the screen under test and on the fresh
  // ones inside column_after.
  const auto screen_only = [](Screen& s) {
    s.clear_screen();
    s.cursor_back();
    s.set_cursor_shape(CursorShape::underline);
    s.present();
  };
  screen.put_text("ab");
  stream.bytes.clear();
  screen_only(screen);
  EXPECT_EQ(stream.bytes, "");
  EXPECT_TRUE(terminal.writes.empty());
  EXPECT_EQ(column_after([&](StreamScreen& s) {
              s.put_text("ab");
              screen_only(s);
            }),
            3);
}

TEST_F(StreamMode, PutGlyphWritesEveryByteUnchanged) {
  const auto glyphs = [](StreamScreen& s) {
    s.put_glyph(0x0A);
    s.put_glyph(0x09);
  };
  glyphs(screen);
  // As a glyph, 0A stays a bare line feed and does not become CR LF. Both bytes count one column,
  // from 1 to 3.
  EXPECT_EQ(stream.bytes, "\n\t");
  EXPECT_EQ(column_after(glyphs), 3);
}

TEST_F(StreamMode, BeepWaitsThenWritesTheBellIntoTheStream) {
  bool stream_empty_at_wait = false;
  music.on_wait = [&] { stream_empty_at_wait = stream.bytes.empty(); };
  screen.beep();
  EXPECT_TRUE(stream_empty_at_wait);
  EXPECT_EQ(stream.bytes, "\a");
  // The bell of beep does not move the stream column, whereas byte 07 through put_char does.
  EXPECT_EQ(column_after([](StreamScreen& s) { s.beep(); }), 1);
}

TEST_F(StreamMode, EchoGoesToTheTerminalAndTheStreamKeepsItsColumn) {
  screen.put_text("Name? ");
  echo_screen.put_glyph('h');
  echo_screen.put_glyph('i');
  echo_screen.set_cursor_shape(CursorShape::underline);
  EXPECT_EQ(test::model_of(echo_screen).column(), 3);  // the screen's column while echoing
  echo_screen.present();
  EXPECT_EQ(stream.bytes, "Name? ");
  ASSERT_EQ(terminal.writes.size(), 1u);
  EXPECT_NE(terminal.writes[0].find("hi"), std::string::npos);
  // This ends the row on the console. The stream gets no line end from it.
  echo_screen.new_line();
  screen.put_text("hi");
  EXPECT_EQ(stream.bytes, "Name? hi");
  stream.bytes.clear();
  // "Name? hi" is 8 bytes, which puts the stream in column 9. There 81 - 9 = 72 is the longest
  // text that fits, so a column one too high would add a line end.
  screen.print_text(std::string(72, 'p'));
  EXPECT_EQ(stream.bytes, std::string(72, 'p')) << "the stream is in column 9 still, where 72 bytes fit";
}

TEST(StreamModeWithoutTerminal, EchoDoesNothingOnScreen) {
  RecordingStream stream;
  FakeMusic music;
  // A null terminal is allowed: glyphs, line ends, present and resize must all work without one.
  ConsoleScreen echo_screen(ScreenOptions{}, nullptr, music);
  StreamScreen screen(stream, music);
  echo_screen.put_glyph('a');
  echo_screen.new_line();
  echo_screen.present();
  echo_screen.resize(25, 80);
  EXPECT_EQ(stream.bytes, "");
  EXPECT_EQ(test::model_of(echo_screen).cell(1, 1), 'a');  // the model is kept all the same
}

}  // namespace
}  // namespace tvg
