// The console on a terminal that cannot place its cursor: what console
// stream mode writes, in the terminal's encoding, and an edited line echoed
// with glyphs, BS and CR alone, read back through a glass-tty model that
// knows nothing else.
#include "console/dumb_terminal_screen.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console_fixture.hpp"
#include "console/cp437.hpp"
#include "console/editing_keys.hpp"
#include "console/line_editor.hpp"
#include "console/stream_screen.hpp"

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

using testing_support::CountingMusic;
using testing_support::RecordingStream;
using testing_support::ScriptedKeys;

// A terminal with no cursor control: glyphs overwrite, BS moves left, CR to
// column 1, LF down; any other control byte is a failure. With a width it
// wraps as the dumb entry's am says: writing the last column moves the
// cursor to the start of a new row.
class GlassTty : public TerminalSink {
 public:
  explicit GlassTty(std::size_t columns = 0) : width(columns) {}

  void write(std::string_view bytes) override {
    writes.emplace_back(bytes);
    for (std::size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == '\b') {
        if (column > 0) --column;
      } else if (b == '\r') {
        column = 0;
      } else if (b == '\n') {
        rows.emplace_back();
      } else if (b == 0x07) {
        ++bells;
      } else if (b < 0x20 || b == 0x7F) {
        failures.push_back("control byte " + std::to_string(b));
      } else {
        const int length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        char32_t cp = length == 1 ? b : b & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + static_cast<std::size_t>(k) < bytes.size(); ++k)
          cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]) & 0x3F);
        std::u32string& row = rows.back();
        if (row.size() <= column) row.resize(column + 1, U' ');
        row[column++] = cp;
        if (width != 0 && column == width) {
          rows.emplace_back();
          column = 0;
        }
        i += static_cast<std::size_t>(length);
        continue;
      }
      ++i;
    }
  }
  std::string row_utf8() const { return row_utf8(rows.size() - 1); }
  std::string row_utf8(std::size_t index) const {  // trailing blanks dropped
    std::u32string row = rows[index];
    while (!row.empty() && row.back() == U' ') row.pop_back();
    std::string out;
    for (char32_t c : row) cp437::append_utf8(out, c);
    return out;
  }
  std::string all() const {
    std::string s;
    for (const std::string& w : writes) s += w;
    return s;
  }

  std::size_t width;  // 0: no edge
  std::vector<std::u32string> rows{1};
  std::size_t column = 0;
  int bells = 0;
  std::vector<std::string> writes;
  std::vector<std::string> failures;
};

// Glyphs as UTF-8; line ends stay line ends.
std::string utf8_of(std::string_view cp437_bytes) {
  std::string out;
  for (const char c : cp437_bytes) {
    if (c == '\r' || c == '\n') {
      out += c;
    } else {
      cp437::append_utf8(out, cp437::to_unicode(static_cast<std::uint8_t>(c)));
    }
  }
  return out;
}

// The same screen operations as the application and the line input make them.
void show_a_screenful(Screen& s) {
  s.clear_screen();
  s.print_line(std::string(32, ' ') + "TR\x92NSPORTERS o\x9f");
  s.print_line("");
  s.print_text(std::string(59, '-'));
  s.print_text(std::string(30, '='));  // does not fit: starts on the next row
  s.print_text(std::string(21, '+'));
  s.print_line(std::string(132, '#'));
  s.put_text("Your handle");
  s.put_char('?');
  s.put_char(' ');
  s.put_glyph('Z');
  s.new_line();
  s.present();
}

TEST(DumbTerminalScreen, WritesWhatStreamModeWritesInTheTerminalsEncoding) {
  CountingMusic music;
  RecordingStream stream_bytes;
  StreamScreen stream(stream_bytes, music);
  show_a_screenful(stream);

  GlassTty raw_tty;
  DumbTerminalScreen raw(raw_tty, music, TerminalEncoding::cp437());
  show_a_screenful(raw);
  EXPECT_EQ(raw_tty.all(), stream_bytes.bytes) << "a CP437 terminal gets the stream's bytes";

  GlassTty tty;
  DumbTerminalScreen screen(tty, music, TerminalEncoding::utf8());
  show_a_screenful(screen);
  EXPECT_EQ(tty.all(), utf8_of(stream_bytes.bytes));
  EXPECT_TRUE(tty.failures.empty()) << tty.failures.front();
  EXPECT_EQ(tty.all().find('\x1b'), std::string::npos);
}

// A tab writes blanks up to the next multiple of 8 columns, at least one.
TEST(DumbTerminalScreen, TabRunsToTheNextStop) {
  const struct {
    std::size_t before;  // characters on the row before the tab
    std::size_t at;      // 0-based column of what follows it
  } cases[] = {{0, 8}, {1, 8}, {7, 8}, {8, 16}, {15, 16}, {16, 24}};
  for (const auto& c : cases) {
    CountingMusic music;
    GlassTty tty;
    DumbTerminalScreen screen(tty, music, TerminalEncoding::utf8());
    screen.put_text(std::string(c.before, 'x') + "\ty");
    screen.present();
    EXPECT_EQ(tty.row_utf8(), std::string(c.before, 'x') + std::string(c.at - c.before, ' ') + "y")
        << c.before;
  }
}

TEST(DumbTerminalScreen, ABeepIsOneWriteOfTheBell) {
  CountingMusic music;
  GlassTty tty;
  DumbTerminalScreen screen(tty, music, TerminalEncoding::utf8());
  screen.put_text("Redo from start");
  music.on_wait = [&] {
    EXPECT_EQ(tty.row_utf8(), "Redo from start") << "the text before the bell shows first";
  };
  screen.beep();
  screen.beep();
  ASSERT_EQ(tty.writes.size(), 3u);
  EXPECT_EQ(tty.writes[1], "\a");
  EXPECT_EQ(tty.writes[2], "\a");
  EXPECT_EQ(music.waits, 2);
}

struct EchoCase {
  const char* name;
  std::function<void(ScriptedKeys&)> keys;  // typed slowly; Enter is added
  std::string line;
  std::size_t edit;  // the edit position when Enter comes
};

// After each script the glass tty's row reads the prompt and the line, its
// cursor on the edit position; nothing but glyphs, BS, CR and BEL was sent.
TEST(DumbTerminalScreen, EditingEchoesWithGlyphsBackspaceAndCarriageReturnOnly) {
  const auto slowly = [](ScriptedKeys& k, std::initializer_list<Key> keys) {
    for (const Key& key : keys) k.pause().key(key);
  };
  const EchoCase cases[] = {
      {"typed", [](ScriptedKeys& k) { k.type_slowly("Zed"); }, "Zed", 3},
      {"backspace mends a typo",
       [&](ScriptedKeys& k) {
         k.type_slowly("Zeb");
         slowly(k, {kBackspace});
         k.type_slowly("d");
       },
       "Zed", 3},
      {"overwrite after moving left",
       [&](ScriptedKeys& k) {
         k.type_slowly("abcd");
         slowly(k, {kLeft, kLeft});
         k.type_slowly("X");
       },
       "abXd", 3},
      {"insert at the start",
       [&](ScriptedKeys& k) {
         k.type_slowly("Doe");
         slowly(k, {kHome, kIns});
         k.type_slowly("John ");
       },
       "John Doe", 5},
      {"delete in the middle shortens the row",
       [&](ScriptedKeys& k) {
         k.type_slowly("abcdef");
         slowly(k, {kHome, kDel, kDel, kEnd});
       },
       "cdef", 4},
      {"Esc erases the line",
       [&](ScriptedKeys& k) {
         k.type_slowly("junk");
         slowly(k, {kEsc});
         k.type_slowly("ok");
       },
       "ok", 2},
      {"a line past 80 columns",
       [&](ScriptedKeys& k) {
         k.type(std::string(100, 'w')).pause();
         slowly(k, {kHome});
         k.type_slowly("v");
       },
       "v" + std::string(99, 'w'), 1},
      {"CP437 glyphs", [](ScriptedKeys& k) { k.type_slowly("\x92\xee"); }, "\x92\xee", 2},
  };
  for (const EchoCase& c : cases) {
    SCOPED_TRACE(c.name);
    CountingMusic music;
    GlassTty tty;
    DumbTerminalScreen screen(tty, music, TerminalEncoding::utf8());
    ScriptedKeys keys;
    c.keys(keys);
    keys.pause().key(kEnter);
    screen.put_text("Your handle? ");
    LineEditor editor(screen, &screen, keys, false);
    EXPECT_EQ(editor.read_line().line, c.line);
    EXPECT_TRUE(tty.failures.empty()) << tty.failures.front();
    EXPECT_EQ(tty.row_utf8(), "Your handle? " + utf8_of(c.line));
    EXPECT_EQ(tty.column, 13 + c.edit);
    EXPECT_EQ(tty.rows.size(), 1u) << "no line end while editing";
  }
}

// Far back on a long row, CR and the row's start again is shorter than
// backspacing over all of it.
TEST(DumbTerminalScreen, AFarMoveBackIsACarriageReturn) {
  CountingMusic music;
  GlassTty tty;
  DumbTerminalScreen screen(tty, music, TerminalEncoding::utf8());
  screen.put_text("? ");
  for (int i = 0; i < 60; ++i) screen.put_glyph('a');
  screen.present();
  for (int i = 0; i < 60; ++i) screen.cursor_back();
  screen.present();
  EXPECT_EQ(tty.writes.back(), "\r? ");
  for (int i = 0; i < 3; ++i) screen.put_glyph('a');
  screen.cursor_back();
  screen.present();
  EXPECT_EQ(tty.writes.back(), "aa") << "unchanged cells are passed by writing them again";
  screen.cursor_back();
  screen.present();
  EXPECT_EQ(tty.writes.back(), "\b");
  EXPECT_EQ(tty.column, 3u);
}

// The operations print as the application makes them are shown when they
// return, as on the console: "Creating file TVG.APP Please Wait." stays in
// view while the program waits for the answer file's lock.
TEST(DumbTerminalScreen, PrintShowsItsTextAtOnce) {
  CountingMusic music;
  GlassTty tty;
  DumbTerminalScreen screen(tty, music, TerminalEncoding::utf8());
  screen.print_line("Creating file TVG.APP Please Wait.");
  ASSERT_EQ(tty.rows.size(), 2u);
  EXPECT_EQ(tty.row_utf8(0), "Creating file TVG.APP Please Wait.");
  screen.print_text("Complete.");
  EXPECT_EQ(tty.row_utf8(), "Complete.");
}

// The physical row shows the text from `offset`, with the cursor on
// `cursor` of the text, on one row, never in the last column.
::testing::AssertionResult shows_window_of(const GlassTty& tty, const std::string& text, std::size_t cursor) {
  if (tty.rows.size() != 1) return ::testing::AssertionFailure() << tty.rows.size() << " rows";
  if (!tty.failures.empty()) return ::testing::AssertionFailure() << tty.failures.front();
  if (tty.column >= tty.width || cursor < tty.column) {
    return ::testing::AssertionFailure() << "cursor in column " << tty.column;
  }
  const std::size_t offset = cursor - tty.column;
  std::string shown = tty.row_utf8();
  std::string expected = text.substr(offset, tty.width - 1);
  while (!expected.empty() && expected.back() == ' ') expected.pop_back();
  if (shown != expected) {
    return ::testing::AssertionFailure()
           << "row \"" << shown << "\", expected \"" << expected << "\" from " << offset;
  }
  return ::testing::AssertionSuccess();
}

// An answer longer than the row: one physical row shows the part around
// the cursor, redrawn with CR and glyphs (no backspace, which the dumb
// entry does not have); the accepted line is written whole.
TEST(DumbTerminalScreen, ALineWiderThanTheTerminalScrollsSidewaysOnOneRow) {
  for (const std::size_t width : {std::size_t{80}, std::size_t{40}, std::size_t{2}}) {
    SCOPED_TRACE(testing::numbered("width ", static_cast<int>(width)));
    CountingMusic music;
    GlassTty tty(width);
    DumbTerminalScreen screen(tty, music, TerminalEncoding::utf8(), static_cast<int>(width));
    const std::string prompt = "Your handle? ";
    std::string line;
    for (int i = 0; i < 103; ++i) line.push_back(static_cast<char>('a' + i % 26));
    screen.put_text(prompt);
    screen.present();
    std::size_t written = tty.writes.size();
    for (const char c : line) {
      screen.put_glyph(static_cast<std::uint8_t>(c));
      screen.present();
    }
    ASSERT_TRUE(shows_window_of(tty, prompt + line, prompt.size() + line.size()));
    for (std::size_t i = 0; i < line.size(); ++i) {  // Home, one step at a time
      screen.cursor_back();
      screen.present();
      ASSERT_TRUE(shows_window_of(tty, prompt + line, prompt.size() + line.size() - i - 1)) << i;
    }
    screen.put_glyph('V');  // typing at the start, overwriting
    line[0] = 'V';
    screen.present();
    ASSERT_TRUE(shows_window_of(tty, prompt + line, prompt.size() + 1));
    for (std::size_t w = written; w < tty.writes.size(); ++w) {
      if (width > 1 + prompt.size() + line.size()) break;
      EXPECT_EQ(tty.writes[w].find('\b'), std::string::npos) << "a backspace in a scrolled row";
    }
    written = tty.writes.size();
    screen.new_line();
    screen.present();
    std::string all;
    for (std::size_t r = 0; r + 1 < tty.rows.size(); ++r) {
      for (char32_t c : tty.rows[r]) cp437::append_utf8(all, c);
    }
    EXPECT_EQ(all, prompt + line) << "the accepted line, whole";
    EXPECT_EQ(tty.row_utf8(), "");
  }
}

// The case: at 80 columns, Home in a 103-character answer and
// typing; the prompt is shown once and nothing stale is left.
TEST(DumbTerminalScreen, EditingALongAnswerLeavesOnlyTheLineItself) {
  CountingMusic music;
  GlassTty tty(80);
  DumbTerminalScreen screen(tty, music, TerminalEncoding::utf8(), 80);
  ScriptedKeys keys;
  keys.type(std::string(103, 'w')).pause().key(kHome).pause().type_slowly("Zed").pause().key(kEnter);
  screen.put_text("Your handle? ");
  LineEditor editor(screen, &screen, keys, false);
  EXPECT_EQ(editor.read_line().line, "Zed" + std::string(100, 'w'));
  screen.new_line();
  screen.present();
  EXPECT_TRUE(tty.failures.empty()) << tty.failures.front();
  std::string all;
  for (const std::u32string& row : tty.rows) {
    for (char32_t c : row) cp437::append_utf8(all, c);
  }
  EXPECT_EQ(all, "Your handle? Zed" + std::string(100, 'w'));
}

// A narrower terminal after a resize shows the window at its new width.
TEST(DumbTerminalScreen, AResizeShowsTheRowAgainAtTheNewWidth) {
  CountingMusic music;
  GlassTty tty(80);
  DumbTerminalScreen screen(tty, music, TerminalEncoding::utf8(), 80);
  const std::string text = "Your handle? " + std::string(50, 'x') + "y";
  screen.put_text(text);
  screen.present();
  tty.width = 30;
  // What a narrower window cuts off; its last column keeps what it had,
  // as writing there would wrap.
  tty.rows.back().resize(29);
  screen.resize(25, 30);
  EXPECT_TRUE(shows_window_of(tty, text, text.size()));
}

}  // namespace
}  // namespace tvg
