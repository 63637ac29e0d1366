// The renderer's bytes fed into libvterm must show exactly the screen model,
// after scripted and random operation sequences, within the byte rules every
// terminal agrees on; and the common updates must stay small.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>

#include "console/console_screen.hpp"
#include "console/render.hpp"
#include "fakes.hpp"
#include "support/console_screen_probe.hpp"
#include "terminal_oracle.hpp"

namespace tvg {
namespace {

using testing::FakeMusic;
using testing::RecordingTerminal;
using testing::shows_model;
using testing::StrictChecker;
using testing::VtermTerminal;

// Most tests leave the terminal size at 0, and the first clear may then use the whole-screen
// erase. A wider size, such as 132 columns, forbids that, so tests about a larger terminal have to
// pass its rows and columns here.
ScreenOptions console(Geometry g = {}, int terminal_rows = 0, int terminal_columns = 0) {
  ScreenOptions o;
  o.geometry = g;
  o.render.terminal_rows = terminal_rows;
  o.render.terminal_columns = terminal_columns;
  return o;
}

// The length runs from 0 to max_length inclusive, so empty texts occur too. About half the bytes
// are letters, a quarter spaces and a quarter arbitrary. The extra spaces make blank cells common,
// and the arbitrary bytes reach the control codes when the text goes through put_text or a print
// operation.
std::string random_text(std::mt19937& rng, int max_length) {
  std::uniform_int_distribution<int> length(0, max_length);
  std::uniform_int_distribution<int> kind(0, 99);
  std::uniform_int_distribution<int> any(0, 255);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::string text;
  for (int n = length(rng); n > 0; --n) {
    const int k = kind(rng);
    if (k < 50)
      text.push_back(static_cast<char>(letter(rng)));
    else if (k < 75)
      text.push_back(' ');
    else
      text.push_back(static_cast<char>(any(rng)));  // controls, ESC, 7F and CP437 glyphs too
  }
  return text;
}

// One random screen operation; returns true when it put its output on the terminal.
bool random_operation(ConsoleScreen& screen, std::mt19937& rng) {
  // The shares follow from the limits: 20% glyphs, 10% each for put_char, put_text and line ends,
  // 8% cursor back, 7% shapes, 10% print_text, 17% print_line and 2% clears. Values 94 to 99
  // change nothing and go straight to the draw below that may present.
  std::uniform_int_distribution<int> pick(0, 99);
  std::uniform_int_distribution<int> any(0, 255);
  const int p = pick(rng);
  if (p < 20) {
    screen.put_glyph(static_cast<std::uint8_t>(any(rng)));
  } else if (p < 30) {
    screen.put_char(static_cast<std::uint8_t>(any(rng)));
  } else if (p < 40) {
    screen.put_text(random_text(rng, 40));
  } else if (p < 50) {
    screen.new_line();
  } else if (p < 58) {
    screen.cursor_back();
  } else if (p < 65) {
    screen.set_cursor_shape(static_cast<CursorShape>(any(rng) % 3));
  } else if (p < 75) {
    screen.print_text(random_text(rng, 120));
    return true;
  } else if (p < 92) {
    screen.print_line(random_text(rng, 90));
    return true;
  } else if (p < 94) {
    // The flag by itself does not rewrite the last row; the clear that follows does. Toggling just
    // before it keeps the row and the flag in step.
    if (p == 93) screen.toggle_key_number_flag();
    screen.clear_screen();
    return true;
  }
  // The operations that only change the model are presented in 40% of the cases, so several of
  // them often pile up into one update. A false result means the model may be ahead of the
  // terminal, and comparing the two then would fail for no reason.
  if (pick(rng) < 40) {
    screen.present();
    return true;
  }
  return false;
}

// A failing ASSERT leaves only this function, not the test that called it. Callers with more work
// to do therefore look at HasFatalFailure afterwards and return, or every later seed would add its
// own failures. The screen has to be cleared or drawn before the call, so that the terminal starts
// from the model.
void run_random(ConsoleScreen& screen, VtermTerminal& terminal, unsigned seed, int operations,
                bool colours = true) {
  // The seed fixes the whole sequence for a given standard library, and the failure message
  // carries it with the operation's index. Adding, removing or reordering a draw changes what
  // every seed does from there on.
  std::mt19937 rng(seed);
  for (int i = 0; i < operations; ++i) {
    if (random_operation(screen, rng)) {
      ASSERT_TRUE(shows_model(terminal, screen, colours)) << "seed " << seed << " operation " << i;
    }
  }
  // The last operations may not have been presented, so they are flushed before the final
  // comparison.
  screen.present();
  ASSERT_TRUE(shows_model(terminal, screen, colours)) << "seed " << seed;
}

TEST(RenderOracle, RandomSequencesOnTheStandardConsole) {
  for (unsigned seed = 1; seed <= 25; ++seed) {
    // The terminal takes rows before columns while Geometry takes width before height, so 25, 80
    // and Geometry{80, 25} are the same size. Swapped numbers would still compile.
    VtermTerminal terminal(25, 80, Geometry{80, 25});
    FakeMusic music;
    ConsoleScreen screen(console(), &terminal, music);
    screen.clear_screen();
    run_random(screen, terminal, seed, 400);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(RenderOracle, RandomSequencesOnASmallerConsole) {
  for (unsigned seed = 100; seed < 110; ++seed) {
    // Terminal and console are both 40 by 12 here, so wrapping and scrolling happen at the
    // terminal's own edges and not at 80 or 25.
    VtermTerminal terminal(12, 40, Geometry{40, 12});
    FakeMusic music;
    ConsoleScreen screen(console(Geometry{40, 12}), &terminal, music);
    screen.clear_screen();
    run_random(screen, terminal, seed, 400);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// ESC [ r H gives no column, which means column 1. A full row leaves the terminal in its pending
// wrap, and the next move cancels that; after the last row nothing more is printed, so the fill
// never scrolls.
std::string fill_with(int rows, int columns, char c) {
  std::string s;
  for (int r = 1; r <= rows; ++r) {
    s += "\x1b[";
    s += std::to_string(r);
    s += 'H';
    s.append(static_cast<std::size_t>(columns), c);
  }
  return s;
}

// Cells outside the console's 80x25 are never touched: neither moved by a
// scroll nor filled with the console's black, with left and right margins
// (DECSLRM) for the scroll or without them (rows repainted).
TEST(RenderOracle, LargerTerminalKeepsEverythingOutsideTheConsole) {
  for (const bool margins : {false, true}) {
    for (unsigned seed = 200; seed < 205; ++seed) {
      SCOPED_TRACE(margins ? "with margins" : "without margins");
      VtermTerminal terminal(30, 100, Geometry{80, 25});
      // The fill comes before the screen exists and uses the terminal's default colours. A cell
      // that is later erased or painted black therefore differs from it in glyph or background.
      terminal.preload(fill_with(30, 100, 'Z'));
      FakeMusic music;
      ScreenOptions options = console(Geometry{80, 25}, 30, 100);
      options.render.terminal.left_right_margins = margins;
      ConsoleScreen screen(options, &terminal, music);
      screen.clear_screen();
      ASSERT_TRUE(shows_model(terminal, screen));
      run_random(screen, terminal, seed, 300);
      if (::testing::Test::HasFatalFailure()) return;
      for (int r = 1; r <= 30; ++r) {
        // Rows 1 to 25 are checked from column 81, to the right of the console, and rows 26 to 30
        // from column 1, below it. That makes 25 * 20 + 5 * 100 = 1000 cells per seed. All hold
        // the same letter, so a scroll reaching too far shows by the blank cells it brings in.
        for (int c = r <= 25 ? 81 : 1; c <= 100; ++c) {
          ASSERT_EQ(terminal.glyph(r, c), U'Z') << r << "," << c;
          ASSERT_EQ(terminal.background(r, c), -1) << r << "," << c;
        }
      }
    }
  }
}

// NO_COLOR: attributes are only ever reset, so every cell shows in the
// terminal's own colours; the checker refuses any other SGR.
TEST(RenderOracle, WithoutColoursOnlyTheResetIsSent) {
  // Both ways of making blanks run without colours, by erasing and by writing spaces, each with
  // its own seed so that the two runs differ.
  for (const bool erase : {true, false}) {
    VtermTerminal terminal(25, 80, Geometry{80, 25});
    terminal.checker.expect_no_colours();
    FakeMusic music;
    ScreenOptions options = console();
    options.render.terminal.colours = false;
    options.render.terminal.erase_fills_background = erase;
    ConsoleScreen screen(options, &terminal, music);
    screen.clear_screen();
    run_random(screen, terminal, erase ? 300 : 301, 400, /*colours=*/false);
    if (::testing::Test::HasFatalFailure()) return;
    // Four bytes are enough to tell the plain reset from a longer attribute: in ESC [0;37;40m the
    // fourth byte is a semicolon, not the m.
    EXPECT_EQ(terminal.writes.front().substr(0, 4), "\x1b[0m");
  }
}

TEST(RenderOracle, AResizeToASmallerTerminalShowsTheWindowAtTheCursor) {
  VtermTerminal terminal(25, 80, Geometry{80, 25});
  FakeMusic music;
  ConsoleScreen screen(console(), &terminal, music);
  screen.clear_screen();
  std::mt19937 rng(7);  // NOLINT(cert-msc32-c,cert-msc51-cpp): a fixed seed repeats the same run
  for (int i = 0; i < 200; ++i) random_operation(screen, rng);
  terminal.resize(20, 60);
  terminal.writes.clear();
  screen.resize(20, 60);
  EXPECT_EQ(terminal.writes.size(), 1u);
  ASSERT_TRUE(shows_model(terminal, screen));
  run_random(screen, terminal, 8, 300);  // later updates stay clipped, nothing wraps
  terminal.resize(25, 80);
  screen.resize(25, 80);
  ASSERT_TRUE(shows_model(terminal, screen));
}

// A model whose every cell tells its place, so a window shown from the
// wrong row or column shows: rows 1..24 filled, the cursor left at 24,80.
void fill_distinct(ConsoleScreen& screen) {
  screen.toggle_key_number_flag();
  screen.clear_screen();  // row 25: the key numbers
  std::string cells;
  for (int r = 1; r <= 24; ++r) {
    for (int c = 1; c <= (r == 24 ? 79 : 80); ++c) cells.push_back(static_cast<char>('!' + (r * 7 + c) % 90));
  }
  screen.put_text(cells);
}

struct WalkStep {
  std::uint8_t control;  // a control byte that moves the cursor (put_char); 0: put_glyph of the cell there
  int count;
};

// The cursor walks to every edge and corner of the text window, the pending
// wrap included; after each step the terminal shows the window, which holds
// the cursor and moved only if the cursor had left it.
TEST(RenderWindow, FollowsTheCursorToEveryEdgeOnEverySmallerSize) {
  const WalkStep walk[] = {
      {0x0B, 1},               // home: 1,1
      {0x1C, 79},              // right along row 1 to column 80
      {0, 1},                  // the last cell written again: the pending wrap
      {0x1D, 1},               // back to 1,80
      {0x1F, 23},              // down the right edge to 24,80
      {0, 1},                  // pending wrap on the window's bottom row
      {0x1D, 1},  {0x1D, 79},  // left along row 24 to 24,1
      {0x1E, 23},              // up the left edge to 1,1
      {0x1F, 12},              // the middle
      {0x1C, 40},
  };
  for (const int rows : {1, 2, 3, 5, 13, 23, 24, 25}) {
    for (const int columns : {1, 2, 3, 7, 40, 79, 80}) {
      if (rows == 25 && columns == 80) continue;
      SCOPED_TRACE(testing::numbered("rows ", rows) + testing::numbered(" columns ", columns));
      VtermTerminal terminal(25, 80, Geometry{80, 25});
      FakeMusic music;
      ConsoleScreen screen(console(), &terminal, music);
      const test::ConsoleScreenProbe model(screen);
      fill_distinct(screen);
      screen.present();
      terminal.resize(rows, columns);
      screen.resize(rows, columns);
      ASSERT_TRUE(shows_model(terminal, screen));
      const ViewWindow anchored = model.view_window();
      EXPECT_EQ(anchored.top, std::max(1, 24 - std::min(rows, 25) + 1)) << "rows from the cursor's upwards";
      for (const WalkStep& step : walk) {
        for (int i = 0; i < step.count; ++i) {
          const ViewWindow before = model.view_window();
          if (step.control != 0) {
            screen.put_char(step.control);
          } else {
            screen.cursor_back();
            screen.put_glyph(model.cell(model.row(), model.column()));
          }
          screen.set_cursor_shape(CursorShape::underline);
          screen.present();
          ASSERT_TRUE(shows_model(terminal, screen)) << "step " << static_cast<int>(step.control) << " " << i;
          const int row = model.row();
          const int column = std::min(model.column(), 80);
          const bool held = row >= before.top && row < before.top + before.rows && column >= before.left &&
                            column < before.left + before.columns;
          if (held) {
            ASSERT_EQ(model.view_window(), before) << "moved with the cursor inside it";
          }
          if (!held && column >= before.left && column < before.left + before.columns) {
            // Left through the top or the bottom: moved just far enough.
            ASSERT_EQ(model.view_window().top, row < before.top ? row : row - before.rows + 1);
          }
        }
      }
      ASSERT_TRUE(terminal.checker.failures().empty()) << terminal.checker.failures().front();
    }
  }
}

// Random operations on small terminals: what the terminal shows is always
// the window at the cursor, within the byte rules.
TEST(RenderWindow, RandomSequencesOnSmallTerminals) {
  struct Size {
    int rows, columns;
  };
  for (const Size size : {Size{1, 1}, Size{2, 80}, Size{25, 1}, Size{3, 7}, Size{15, 50}, Size{24, 79}}) {
    SCOPED_TRACE(testing::numbered("rows ", size.rows) + testing::numbered(" columns ", size.columns));
    VtermTerminal terminal(size.rows, size.columns, Geometry{80, 25});
    FakeMusic music;
    ConsoleScreen screen(console(Geometry{80, 25}, size.rows, size.columns), &terminal, music);
    screen.clear_screen();
    run_random(screen, terminal, static_cast<unsigned>(size.rows * 100 + size.columns), 500);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// The text window scrolling while the terminal shows its bottom rows moves
// them on the terminal rather than repainting them.
TEST(RenderWindow, ScrollingUnderAWindowScrollsTheTerminal) {
  VtermTerminal terminal(15, 80, Geometry{80, 25});
  FakeMusic music;
  ConsoleScreen screen(console(Geometry{80, 25}, 15, 80), &terminal, music);
  screen.clear_screen();
  for (int i = 0; i < 30; ++i) screen.print_line(testing::numbered("row ", i).append(70, '='));
  ASSERT_TRUE(shows_model(terminal, screen));
  screen.print_line(testing::numbered("row ", 30).append(70, '='));
  ASSERT_TRUE(shows_model(terminal, screen));
  EXPECT_LT(terminal.writes.back().size(), 120u) << "one row painted, not the window";
}

TEST(RenderOracle, EveryByteShowsAsItsGlyph) {
  VtermTerminal terminal(25, 80, Geometry{80, 25});
  FakeMusic music;
  ConsoleScreen screen(console(), &terminal, music);
  screen.clear_screen();
  // The 256 glyphs take three full rows and 16 cells of the fourth, so nothing scrolls and byte b
  // stays at row 1 + b / 80, column 1 + b % 80. For C9, which is 201, that is row 3, column 42.
  for (int b = 0; b < 256; ++b) screen.put_glyph(static_cast<std::uint8_t>(b));
  screen.present();
  EXPECT_TRUE(shows_model(terminal, screen));
  EXPECT_EQ(terminal.glyph(1 + 0xC9 / 80, 1 + 0xC9 % 80), U'\u2554');  // spot check against the table
}

TEST(RenderOracle, LastCellOfTheScreenDoesNotScrollTheTerminal) {
  VtermTerminal terminal(25, 80, Geometry{80, 25});
  FakeMusic music;
  ConsoleScreen screen(console(), &terminal, music);
  screen.toggle_key_number_flag();
  screen.clear_screen();
  screen.print_line("first row");
  // The cursor starts on row 2. The first 22 line ends bring it to row 24 and the last one
  // scrolls, so the first row has left the screen before the bottom row is filled.
  for (int i = 0; i < 23; ++i) screen.new_line();
  screen.put_text(std::string(80, '#'));  // row 24 to its end: pending wrap
  screen.set_cursor_shape(CursorShape::underline);
  screen.present();
  EXPECT_TRUE(shows_model(terminal, screen));
  // The model's column is 81 at this point, but a terminal has no such column and keeps its cursor
  // on the last cell.
  EXPECT_EQ(terminal.cursor_column(), 80);
  screen.put_glyph('!');  // wraps: scrolls the text window, never row 25
  screen.present();
  EXPECT_TRUE(shows_model(terminal, screen));
  EXPECT_EQ(terminal.row_text(25).substr(0, 1), "1");
}

TEST(RenderBytes, OnlyTheAttributeSequencesAndGlyphsReachTheTerminal) {
  VtermTerminal terminal(25, 80, Geometry{80, 25});
  FakeMusic music;
  ConsoleScreen screen(console(), &terminal, music);
  screen.clear_screen();
  ASSERT_FALSE(terminal.writes.empty());
  // Searching backwards from position 0 can match only at the start, which makes this a test for a
  // prefix.
  EXPECT_EQ(terminal.writes[0].rfind("\x1b[0;37;40m", 0), 0u);  // the attribute comes first
  std::string hostile;
  for (int b = 0; b < 256; ++b) hostile.push_back(static_cast<char>(b));
  // Four rounds fill 1024 cells, or 13 rows, so all of them are still on screen when they are
  // presented together. put_glyph is used because put_char would act on some of these bytes.
  for (int i = 0; i < 4; ++i) {
    for (char c : hostile) screen.put_glyph(static_cast<std::uint8_t>(c));
  }
  screen.present();
  // The strict checker rejects any byte below 20 other than ESC of our
  // sequences, CR, LF, BS and BEL, any 7F and any C1 code point.
  EXPECT_TRUE(terminal.checker.failures().empty()) << terminal.checker.failures().front();
  for (const std::string& w : terminal.writes) {
    EXPECT_EQ(w.find('\x7f'), std::string::npos);
    // The search is for a single character; a string literal holding just a NUL would count as
    // empty and be found everywhere.
    EXPECT_EQ(w.find('\0'), std::string::npos);
  }
}

TEST(RenderBytes, RawCodePageModeSendsNoControlBytes) {
  RecordingTerminal terminal;
  FakeMusic music;
  ScreenOptions options = console();
  options.render.encoding = TerminalEncoding::cp437();
  ConsoleScreen screen(options, &terminal, music);
  screen.clear_screen();
  for (int b = 0; b < 256; ++b) screen.put_glyph(static_cast<std::uint8_t>(b));
  screen.present();
  StrictChecker checker(Geometry{80, 25}, 25, 80, false);
  for (const std::string& w : terminal.writes) checker.feed(w);
  EXPECT_TRUE(checker.failures().empty()) << checker.failures().front();
  const std::string all = terminal.all();
  for (int b = 0x80; b <= 0xFF; ++b) {
    const bool sent = all.find(static_cast<char>(b)) != std::string::npos;
    EXPECT_EQ(sent, b != 0x9B) << b;  // 9B would act as CSI on the Linux console
  }
}

TEST(RenderBytes, OnePresentIsOneWriteAndNoChangeIsNoWrite) {
  RecordingTerminal terminal;
  FakeMusic music;
  ConsoleScreen screen(console(), &terminal, music);
  screen.clear_screen();
  ASSERT_EQ(terminal.writes.size(), 1u);
  screen.put_text("several operations ");
  screen.new_line();
  screen.put_text("batched");
  screen.present();
  EXPECT_EQ(terminal.writes.size(), 2u);
  screen.present();
  // The clear already left the cursor hidden, so asking for the hidden shape is no change, and the
  // write count stays at two.
  screen.set_cursor_shape(CursorShape::hidden);
  screen.present();
  EXPECT_EQ(terminal.writes.size(), 2u);
}

TEST(RenderBytes, TypedCharacterAtTheEndOfTheLineIsOneByte) {
  RecordingTerminal terminal;
  FakeMusic music;
  ConsoleScreen screen(console(), &terminal, music);
  screen.clear_screen();
  screen.put_text("Your handle? ");
  screen.set_cursor_shape(CursorShape::underline);
  screen.present();
  const std::size_t before = terminal.writes.size();
  for (char c : std::string("zZ9")) {
    screen.put_glyph(static_cast<std::uint8_t>(c));
    screen.present();
    ASSERT_EQ(terminal.writes.size(), before + 1);
    EXPECT_EQ(terminal.writes.back(), std::string(1, c));
    // Dropping the checked write brings the count back to its earlier value, so the same before +
    // 1 holds for each of the three characters. The cursor already stands in the right cell with
    // the right attribute, which is why one byte is enough.
    terminal.writes.pop_back();
  }
}

// A line end at the window's bottom scrolls the terminal's rows, within the
// console's columns on a wider terminal with margins; a wider terminal
// without them gets the window's rows repainted.
TEST(RenderBytes, ScrollAtTheBottomMovesTheWindowInsteadOfRepainting) {
  struct Case {
    const char* name;
    int columns;
    bool margins;
    const char* scroll;  // what starts the scroll; "" for none
    std::size_t most;    // bytes of the write that scrolls
  };
  // The limits for the scrolling cases are 25 bytes for the visible part of the message plus an
  // allowance for sequences: 40 with the scroll region alone, 60 when the margins are set as well.
  const Case cases[] = {
      {"exact width", 80, false, "\x1b[1;24r", 25 + 40},
      {"wider, margins", 132, true, "\x1b[?69h\x1b[1;80s\x1b[1;24r", 25 + 60},
      {"wider, no margins", 132, false, "", 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VtermTerminal terminal(25, c.columns, Geometry{80, 25});
    terminal.preload(fill_with(25, c.columns, 'Z'));
    FakeMusic music;
    ScreenOptions options = console(Geometry{80, 25}, 25, c.columns);
    options.render.terminal.left_right_margins = c.margins;
    ConsoleScreen screen(options, &terminal, music);
    screen.toggle_key_number_flag();
    screen.clear_screen();
    const std::string complaint = std::string(29, ' ') + "Invalid Choice!! 1 or 2!!";
    // These 23 lines fill rows 1 to 23 and leave the cursor on row 24 without scrolling. Each
    // message printed next lands on row 24, and its own line end does the scroll.
    for (int i = 0; i < 23; ++i) screen.print_line(testing::numbered("row ", i).append(60, '='));
    for (int i = 0; i < 2; ++i) {
      screen.print_line(complaint);
      ASSERT_TRUE(shows_model(terminal, screen));
      const std::string& scroll_write = terminal.writes.back();
      EXPECT_EQ(scroll_write.find("\x1b[1;24r") != std::string::npos, *c.scroll != '\0') << scroll_write;
      // An empty scroll string is found in any text, so for the case without margins this line
      // proves nothing; the line above checks that no scroll region was set.
      EXPECT_NE(scroll_write.find(c.scroll), std::string::npos);
      EXPECT_LE(scroll_write.size(), c.most);
    }
    for (int r = 1; r <= 25; ++r) {
      for (int col = 81; col <= c.columns; ++col) {
        ASSERT_EQ(terminal.glyph(r, col), U'Z') << r << "," << col;
        ASSERT_EQ(terminal.background(r, col), -1) << r << "," << col;
      }
    }
  }
}

TEST(RenderBytes, UnchangedCellsAreCrossedByMovesAndBlanksByErasing) {
  Frame before(Geometry{80, 25});
  for (int c = 1; c <= 80; ++c) before.at(7, c) = 'o';
  TerminalView view;
  const RenderOptions options;
  // The result is dropped on purpose. The call is made for its effect on the view, which from then
  // on takes the first frame as already shown.
  render(view, before, 0, options);

  Frame after = before;
  after.at(5, 1) = 'x';
  after.at(5, 70) = 'y';                               // a long unchanged gap between changes
  for (int c = 2; c <= 79; ++c) after.at(7, c) = ' ';  // a long run becoming blank
  const std::string bytes = render(view, after, 0, options);
  // The limit is below both the 68 unchanged cells on row 5 and the 78 new blanks on row 7, so
  // neither stretch can have been sent cell by cell.
  EXPECT_LT(bytes.size(), 40u) << bytes;
  EXPECT_EQ(render(view, after, 0, options), "");  // the view now matches: nothing to send

  VtermTerminal terminal(25, 80, Geometry{80, 25});
  // The first view already matches the second frame and would give no bytes. A new view repeats
  // both steps, this time into a real terminal parser.
  TerminalView fresh;
  terminal.write(render(fresh, before, 0, options));
  terminal.write(render(fresh, after, 0, options));
  EXPECT_EQ(terminal.row_text(5), std::string("x").append(68, ' ').append("y"));
  EXPECT_EQ(terminal.row_text(7), std::string("o").append(78, ' ').append("o"));
  EXPECT_TRUE(terminal.checker.failures().empty());
}

struct ShapeCase {
  const char* name;
  const char* underline;  // the terminal's shape sequences; both empty: shapes left alone
  const char* half_block;
  CursorShape shape;
  const char* expected;  // the shape's sequence, or "" for none
  int vterm_shape;       // libvterm: 1 block, 2 underline; 0: not checked
};

TEST(RenderBytes, CursorShapesAreTheTerminalsOwnOrLeftAlone) {
  const ShapeCase cases[] = {
      {"underline", "\x1b[4 q", "\x1b[2 q", CursorShape::underline, "\x1b[4 q", 2},
      {"half block as block", "\x1b[4 q", "\x1b[2 q", CursorShape::half_block, "\x1b[2 q", 1},
      {"linux underline", "\x1b[?2c", "\x1b[?4c", CursorShape::underline, "\x1b[?2c", 0},
      {"linux lower half", "\x1b[?2c", "\x1b[?4c", CursorShape::half_block, "\x1b[?4c", 0},
      {"no shapes: underline", "", "", CursorShape::underline, "", 1},
      {"no shapes: half block", "", "", CursorShape::half_block, "", 1},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    VtermTerminal terminal(25, 80, Geometry{80, 25});
    FakeMusic music;
    ScreenOptions options = console();
    options.render.terminal.underline_cursor = c.underline;
    options.render.terminal.half_block_cursor = c.half_block;
    ConsoleScreen screen(options, &terminal, music);
    screen.clear_screen();
    EXPECT_FALSE(terminal.cursor_visible);
    screen.set_cursor_shape(c.shape);
    screen.present();
    // The cursor is already at home after the clear, so the write holds nothing but the show
    // sequence and the shape, if there is one.
    EXPECT_EQ(terminal.writes.back(), std::string("\x1b[?25h") + c.expected);
    EXPECT_TRUE(terminal.cursor_visible);
    if (c.vterm_shape != 0) {
      EXPECT_EQ(terminal.cursor_shape, c.vterm_shape) << "libvterm starts with a block";
    }
    screen.set_cursor_shape(CursorShape::hidden);
    screen.present();
    EXPECT_EQ(terminal.writes.back(), "\x1b[?25l");
    EXPECT_FALSE(terminal.cursor_visible);
  }
}

TEST(RenderBytes, BellFollowsTheOutputBeforeIt) {
  VtermTerminal terminal(25, 80, Geometry{80, 25});
  FakeMusic music;
  ConsoleScreen screen(console(), &terminal, music);
  screen.clear_screen();
  screen.put_text("Redo from start");
  // The callback runs while beep waits for the tune. The text was never presented by the test, so
  // finding it on the terminal here shows that beep sends pending output before waiting.
  music.on_wait = [&] { EXPECT_EQ(terminal.row_text(1), "Redo from start"); };
  screen.beep();
  EXPECT_EQ(terminal.bells, 1);
  EXPECT_EQ(terminal.writes.back(), "\a");
}

TEST(RenderBytes, FirstClearOfAWiderTerminalErasesOnlyTheConsole) {
  RecordingTerminal exact;
  RecordingTerminal wider;
  FakeMusic music;
  ConsoleScreen exact_screen(console(), &exact, music);
  ConsoleScreen wider_screen(console(Geometry{80, 25}, 25, 132), &wider, music);
  exact_screen.clear_screen();
  wider_screen.clear_screen();
  EXPECT_NE(exact.all().find("\x1b[2J"), std::string::npos);
  // On 132 columns each of these would also blank cells beyond column 80. The message skips the
  // escape byte so that the failure text stays readable.
  for (const char* whole_row_erase : {"\x1b[2J", "\x1b[J", "\x1b[K", "\x1b[2K"}) {
    EXPECT_EQ(wider.all().find(whole_row_erase), std::string::npos) << whole_row_erase + 1;
  }
}

TEST(RenderBytes, WithoutBackgroundErasingBlanksAreSpaces) {
  VtermTerminal terminal(25, 80, Geometry{80, 25});
  FakeMusic music;
  ScreenOptions options = console();
  // A terminal of this kind erases to its own background and not to the current one, so the
  // console's black blanks have to be written as spaces.
  options.render.terminal.erase_fills_background = false;
  ConsoleScreen screen(options, &terminal, music);
  screen.clear_screen();
  run_random(screen, terminal, 300, 300);
  for (const std::string& w : terminal.writes) {
    for (const char* erase : {"J", "K", "X"}) {
      // no erase sequence at all: ESC [ digits final
      for (std::size_t i = w.find("\x1b["); i != std::string::npos; i = w.find("\x1b[", i + 1)) {
        std::size_t j = i + 2;
        while (j < w.size() && (std::isdigit(static_cast<unsigned char>(w[j])) || w[j] == ';')) ++j;
        // The index j stands on the first byte after the digits and semicolons, normally the final
        // letter. In ESC [?25h it stops at the question mark, which is no erase either, and at the
        // end of a write substr gives an empty string.
        EXPECT_NE(w.substr(j, 1), erase);
      }
    }
  }
}

}  // namespace
}  // namespace tvg
