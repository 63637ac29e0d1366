// Real terminfo entries from the system's database, one row each: the bytes
// that set the terminal up and give it back, what the renderer may use and
// sends, and the keys the entry says the terminal sends, as the key decoder
// reads them.
#include "platform/terminal/terminal_profile.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_screen.hpp"
#include "console/fakes.hpp"
#include "console/key_decoder.hpp"
#include "platform/terminal/terminfo.hpp"

namespace tvg {
namespace {

// Scroll region reset (cursor kept), autowrap, attributes reset, cursor shown.
const std::string kScreenState =
    "\x1b"
    "7\x1b[r\x1b"
    "8\x1b[?7h\x1b[0m\x1b[?25h";

struct EntryRow {
  const char* term;
  bool addresses_cursor;
  bool erases;   // bce
  bool margins;  // DECSLRM, in xterm itself (XTERM_VERSION set)
  const char* underline;
  bool asks_cursor_style;
  std::string start;               // the cursor colour not set (the terminal has not answered)
  std::string restore;             // the start shape unknown
  std::string restore_with_shape;  // the terminal answered 4 (steady underline)
};

const std::vector<EntryRow>& entries() {
  static const std::vector<EntryRow> rows = {
      {"xterm-256color", true, true, true, "\x1b[4 q", true,
       "\x1b[?1h\x1b=", kScreenState + "\x1b[2 q\x1b[?1l\x1b>", kScreenState + "\x1b[4 q\x1b[?1l\x1b>"},
      // GNU screen: no Ss, so the shape is never changed and the run does
      // not end with DECSCUSR 0 (which reached the outer xterm as blinking).
      {"screen", true, false, false, "", false, "\x1b[?1h\x1b=", kScreenState + "\x1b[?1l\x1b>",
       kScreenState + "\x1b[?1l\x1b>"},
      {"tmux-256color", true, false, false, "\x1b[4 q", false,
       "\x1b[?1h\x1b=", kScreenState + "\x1b[2 q\x1b[?1l\x1b>", kScreenState + "\x1b[4 q\x1b[?1l\x1b>"},
      // The Linux console: its own cursor sizes, no keypad mode, no cursor colour.
      {"linux", true, true, false, "\x1b[?2c", false, "", kScreenState + "\x1b[?0c",
       kScreenState + "\x1b[?0c"},
      // urxvt: keypad mode without DECCKM; its cursor takes the cell's
      // colour, so it is asked for its own, to get ours on the answer.
      {"rxvt-unicode-256color", true, true, false, "", false, "\x1b=", kScreenState + "\x1b>",
       kScreenState + "\x1b>"},
      {"dumb", false, false, false, "", false, "", "", ""},
      {"", false, false, false, "", false, "", "", ""},  // TERM unset
      // Not in the database: an xterm, keypad transmit and cursor colour too.
      // It may be GNU screen or tmux under another name: no bce assumed.
      {"tvg-unknown", true, false, false, "\x1b[4 q", false,
       "\x1b[?1h\x1b=", kScreenState + "\x1b[0 q\x1b[?1l\x1b>", kScreenState + "\x1b[4 q\x1b[?1l\x1b>"},
      {"xterm-tvg-unknown", true, false, false, "\x1b[4 q", true,
       "\x1b[?1h\x1b=", kScreenState + "\x1b[0 q\x1b[?1l\x1b>", kScreenState + "\x1b[4 q\x1b[?1l\x1b>"},
  };
  return rows;
}

TEST(TerminalProfile, StartAndRestoreBytesOfEachEntry) {
  for (const EntryRow& row : entries()) {
    SCOPED_TRACE(row.term);
    const TerminalProfile p = terminal_profile(row.term, false);
    EXPECT_EQ(p.capabilities.addresses_cursor, row.addresses_cursor);
    EXPECT_EQ(p.asks_cursor_style, row.asks_cursor_style);
    EXPECT_FALSE(p.capabilities.left_right_margins) << "TERM alone may name xterm for another terminal";
    EXPECT_EQ(terminal_profile(row.term, false, /*in_xterm=*/true).capabilities.left_right_margins,
              row.margins);
    EXPECT_EQ(start_bytes(p, false), row.start);
    EXPECT_EQ(start_bytes(p, true), row.start + p.cursor_colour) << "once the terminal has answered";
    EXPECT_EQ(restore_bytes(p, std::nullopt), row.restore);
    EXPECT_EQ(restore_bytes(p, 4), row.restore_with_shape);
    // The colour is asked for wherever it can be set, and only set once
    // the answer has come.
    EXPECT_EQ(p.asks_cursor_colour, !p.cursor_colour.empty());
    const std::string opening = opening_bytes(p, true, p.asks_cursor_colour);
    EXPECT_EQ(opening,
              p.keypad_transmit + (p.asks_cursor_colour ? "\x1b]12;?\x1b\\" : "") + "\x1bP$q q\x1b\\");
  }
}

// The colour the terminal answered is what it gets back; without that
// answer, or without a colour of our own (NO_COLOR, or no way to set it),
// nothing is sent for it.
TEST(TerminalProfile, TheColourFoundAtStartIsGivenBack) {
  const std::string found = "rgb:1234/5678/9abc";
  for (const char* term : {"xterm-256color", "rxvt-unicode-256color", "tmux-256color", "tvg-unknown"}) {
    SCOPED_TRACE(term);
    const TerminalProfile p = terminal_profile(term, false);
    const std::string restored = restore_bytes(p, std::nullopt, found);
    EXPECT_TRUE(restored.ends_with(p.keypad_local + "\x1b]12;" + found + "\a")) << restored;
    EXPECT_TRUE(restore_bytes(p, std::nullopt).ends_with(p.keypad_local));
  }
  const TerminalProfile plain = terminal_profile("xterm-256color", true);
  EXPECT_FALSE(plain.asks_cursor_colour);
  EXPECT_EQ(restore_bytes(plain, std::nullopt, found).find("\x1b]12"), std::string::npos);
}

TEST(TerminalProfile, NoColorKeepsTheTerminalsOwnColoursAndNothingElseChanges) {
  for (const EntryRow& row : entries()) {
    SCOPED_TRACE(row.term);
    const TerminalProfile coloured = terminal_profile(row.term, false);
    const TerminalProfile plain = terminal_profile(row.term, true);
    EXPECT_FALSE(plain.capabilities.colours);
    EXPECT_EQ(start_bytes(plain, true).find("\x1b]12;"), std::string::npos);
    EXPECT_EQ(restore_bytes(plain, std::nullopt, "rgb:0/0/0").find("\x1b]12"), std::string::npos);
    EXPECT_EQ(plain.keypad_transmit, coloured.keypad_transmit);
    EXPECT_EQ(plain.capabilities.underline_cursor, coloured.capabilities.underline_cursor);
    EXPECT_EQ(plain.capabilities.erase_fills_background, coloured.capabilities.erase_fills_background);
  }
}

bool has_erase(const std::string& bytes) {
  for (std::size_t i = bytes.find("\x1b["); i != std::string::npos; i = bytes.find("\x1b[", i + 1)) {
    std::size_t j = i + 2;
    while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) ++j;
    if (j < bytes.size() && (bytes[j] == 'J' || bytes[j] == 'K' || bytes[j] == 'X')) return true;
  }
  return false;
}

// The renderer on each entry's capabilities: its cursor shape, and erasing
// only where erased cells take the console's background.
TEST(TerminalProfile, TheRendererUsesWhatTheEntryHas) {
  for (const EntryRow& row : entries()) {
    if (!row.addresses_cursor) continue;
    SCOPED_TRACE(row.term);
    ScreenOptions options;
    options.render.terminal = terminal_profile(row.term, false).capabilities;
    testing::RecordingTerminal terminal;
    testing::FakeMusic music;
    ConsoleScreen screen(options, &terminal, music);
    screen.clear_screen();
    for (int i = 0; i < 30; ++i) screen.print_line(std::string(static_cast<std::size_t>(i * 2 % 70), 'x'));
    screen.set_cursor_shape(CursorShape::underline);
    screen.present();
    EXPECT_EQ(terminal.writes.back(), std::string("\x1b[?25h") + row.underline);
    const std::string all = terminal.all();
    EXPECT_EQ(has_erase(all), row.erases);
    EXPECT_EQ(all.find(" q") != std::string::npos, std::string_view(row.underline).ends_with(" q"))
        << "DECSCUSR only where the entry sets shapes with it";
  }
}

struct KeyRow {
  const char* capability;
  Key key;
};

// Every key string each entry lists is read as its key: what the terminal
// sends in keypad transmit mode, which the program sets.
TEST(TerminalProfile, TheKeysEachEntryListsAreDecoded) {
  const KeyRow keys[] = {
      {"kcuu1", Key::of_name(KeyName::up)},
      {"kcud1", Key::of_name(KeyName::down)},
      {"kcuf1", Key::of_name(KeyName::right)},
      {"kcub1", Key::of_name(KeyName::left)},
      {"khome", Key::of_name(KeyName::home)},
      {"kend", Key::of_name(KeyName::end)},
      {"kich1", Key::of_name(KeyName::insert)},
      {"kdch1", Key::of_name(KeyName::del)},
      {"kpp", Key::of_name(KeyName::page_up)},
      {"knp", Key::of_name(KeyName::page_down)},
      {"kf1", Key::of_name(KeyName::f1)},
      {"kf2", Key::of_name(KeyName::f2)},
      {"kf3", Key::of_name(KeyName::f3)},
      {"kf4", Key::of_name(KeyName::f4)},
      {"kf5", Key::of_name(KeyName::f5)},
      {"kf6", Key::of_name(KeyName::f6)},
      {"kf7", Key::of_name(KeyName::f7)},
      {"kf8", Key::of_name(KeyName::f8)},
      {"kf9", Key::of_name(KeyName::f9)},
      {"kf10", Key::of_name(KeyName::f10)},
      {"kf11", Key::of_name(KeyName::f11)},
      {"kf12", Key::of_name(KeyName::f12)},
      {"kent", Key::of_byte(0x0D)},
      {"kbs", Key::of_byte(0x08)},
  };
  for (const char* term : {"xterm-256color", "screen", "tmux-256color", "linux", "rxvt-unicode-256color"}) {
    SCOPED_TRACE(term);
    const std::optional<TerminfoEntry> entry = TerminfoEntry::read(term);
    if (!entry) FAIL() << "not in the terminfo database";
    const TerminalProfile profile = terminal_profile(term, false);
    int listed = 0;
    for (const KeyRow& k : keys) {
      const std::optional<std::string> sent = entry->string(k.capability);
      if (!sent) continue;  // screen and tmux have no kent, linux no kent
      ++listed;
      KeyDecoder decoder({.linux_console = profile.linux_console});
      decoder.feed(*sent);
      EXPECT_EQ(decoder.take_key(), k.key) << k.capability;
      EXPECT_FALSE(decoder.has_key()) << k.capability;
      EXPECT_FALSE(decoder.holding_escape()) << k.capability;
    }
    EXPECT_GE(listed, 23);
  }
}

TEST(TerminfoEntry, AMissingEntryIsNoneAndParametersAreFilledIn) {
  EXPECT_FALSE(TerminfoEntry::read("tvg-no-such-terminal"));
  EXPECT_FALSE(TerminfoEntry::read(""));
  const std::optional<TerminfoEntry> xterm = TerminfoEntry::read("xterm-256color");
  if (!xterm) FAIL() << "xterm-256color not in the terminfo database";
  EXPECT_TRUE(xterm->flag("bce"));
  EXPECT_FALSE(xterm->flag("hc"));
  EXPECT_EQ(xterm->with_numbers("cup", 4, 9), "\x1b[5;10H");
  // Cs is in xterm-256color in some releases of the database only.
  if (xterm->string("Cs")) {
    EXPECT_EQ(xterm->with_text("Cs", "red"), "\x1b]12;red\a");
  } else {
    EXPECT_FALSE(xterm->with_text("Cs", "red"));
  }
  EXPECT_FALSE(xterm->string("tvgnone"));
  const std::optional<TerminfoEntry> screen = TerminfoEntry::read("screen");
  if (!screen) FAIL() << "screen not in the terminfo database";
  EXPECT_FALSE(screen->string("Ss")) << "an extended capability the entry lacks";
  EXPECT_EQ(xterm->string("Se"), "\x1b[2 q") << "one entry's look-ups are not another's";
}

TEST(ShellLineBytes, TheRowPlacedOrTheLastRowAndALineFeed) {
  struct Row {
    int row;
    int rows;
    std::string bytes;
  };
  const Row rows[] = {
      {0, 25, ""},                 // the cursor is there already
      {17, 25, "\x1b[17;1H"},      // below a question
      {25, 25, "\x1b[25;1H"},      // the bottom row, still blank
      {26, 25, "\x1b[25;1H\r\n"},  // the bottom row drawn: one up
      {26, 43, "\x1b[26;1H"},      // below the console on a taller terminal
      {3, 2, "\x1b[2;1H\r\n"},     // a window of two rows
  };
  for (const Row& r : rows) EXPECT_EQ(shell_line_bytes(r.row, r.rows), r.bytes) << r.row << " of " << r.rows;
}

}  // namespace
}  // namespace tvg
