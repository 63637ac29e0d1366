// The POSIX terminal in a real pseudo-terminal: raw mode, the exact
// attributes given back, the restore bytes, the cursor-shape query and its
// answer, the size and the encoding decision.
#include "platform/terminal/terminal.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <string>
#include <system_error>
#include <thread>

#include "console/console_screen.hpp"
#include "console/fakes.hpp"
#include "platform/host/terminal_restore.hpp"
#include "platform/pty_support.hpp"
#include "platform/terminal/terminal_profile.hpp"

namespace tvg {
namespace {

using testing::attributes_of;
using testing::Pty;

constexpr std::string_view query = "\x1bP$q q\x1b\\";
constexpr std::string_view colour_query = "\x1b]12;?\x1b\\";

// xterm-256color's keypad transmit and the queries for the cursor's colour
// and shape at start (our colour set only on the answer); at the end the
// screen state, the cursor shape, keypad local and the colour found.
constexpr std::string_view xterm_start = "\x1b[?1h\x1b=";
constexpr std::string_view our_colour = "\x1b]12;#aaaaaa\a";
const std::string xterm_opening = std::string(xterm_start) + std::string(colour_query) + std::string(query);

std::string xterm_restore_with(std::string_view shape, std::string_view colour) {
  return std::string(
             "\x1b"
             "7\x1b[r\x1b"
             "8\x1b[?7h\x1b[0m\x1b[?25h") +
         std::string(shape) + "\x1b[?1l\x1b>" + std::string(colour);
}

std::string xterm_restore_with(std::string_view shape) { return xterm_restore_with(shape, ""); }

// The answers still awaited, as the terminal tells the key decoder to
// expect them.
bool awaits_shape(const PosixTerminal& terminal) {
  return terminal.key_decoder_options().expect_cursor_style;
}
bool awaits_colour(const PosixTerminal& terminal) {
  return terminal.key_decoder_options().expect_cursor_colour;
}

TEST(PosixTerminal, RawModeThenTheExactAttributesBack) {
  Pty pty;
  const termios before = testing::distinctive_cooked(pty.slave);
  {
    PosixTerminal terminal({pty.slave, pty.slave, "xterm-256color", "UTF-8"});
    const termios raw = attributes_of(pty.slave);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN | ECHONL), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | ISTRIP | INLCR | IGNCR | BRKINT | PARMRK | IGNBRK), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_cflag & (CSIZE | PARENB), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
    EXPECT_EQ(raw.c_cc[VINTR], 0x07) << "characters raw mode does not need stay as found";
    terminal.restore();
    // Given back for good: a handler now sends nothing (the output below holds one restore).
    terminal_restore::give_back_from_handler(false);
    EXPECT_TRUE(testing::same_attributes(attributes_of(pty.slave), before));
  }  // the destructor must not give anything back a second time
  EXPECT_EQ(pty.output_so_far(), xterm_opening + xterm_restore_with("\x1b[2 q"))
      << "with no answer to the queries the shape is reset with terminfo Se, the colour never set";
}

// What the bytes are for each type is the profile's table
// (terminal_profile_test.cpp); here: the terminal sends them, the query
// only where the profile asks, and a terminal without cursor addressing
// gets nothing at all.
TEST(PosixTerminal, SendsTheProfilesStartAndRestoreBytes) {
  struct Row {
    const char* term;
    bool queried;
    bool colour_queried;  // wherever our colour can be set: Cs, or the xterm, rxvt, VTE or tmux family
  };
  const Row rows[] = {
      {"xterm-256color", true, true},
      {"xterm", true, true},
      {"tvg-unknown-xterm", false, true},  // not in the database: an xterm
      {"tmux-256color", false, true},
      {"rxvt-unicode-256color", false, true},
      {"screen", false, false},
      {"linux", false, false},
      {"dumb", false, false},
      {"", false, false},
  };
  for (const Row& row : rows) {
    Pty pty;
    PosixTerminal terminal({pty.slave, pty.slave, row.term, "UTF-8"});
    EXPECT_EQ(awaits_shape(terminal), row.queried) << row.term;
    EXPECT_EQ(awaits_colour(terminal), row.colour_queried) << row.term;
    terminal.restore();
    const TerminalProfile profile = terminal_profile(row.term, false);
    const std::string expected =
        opening_bytes(profile, row.queried, row.colour_queried) + restore_bytes(profile, std::nullopt);
    EXPECT_EQ(pty.output_so_far(), expected) << row.term;
    if (!profile.capabilities.addresses_cursor) {
      EXPECT_EQ(pty.output_so_far(), "") << row.term;
    }
  }
}

// A shape reply taken while keys are read goes at once into the record that
// a signal handler gives back; a number that is no DECSCUSR shape ends the
// wait for one and leaves the reset.
TEST(PosixTerminal, AShapeReplyReachesTheHandlersRestoreRecord) {
  struct Row {
    int reported;
    const char* given_back;
  };
  for (const Row row : {Row{6, "\x1b[6 q"}, Row{0, "\x1b[0 q"}, Row{7, "\x1b[2 q"}}) {
    Pty pty;
    PosixTerminal terminal({pty.slave, pty.slave, "xterm-256color", "UTF-8"});
    ASSERT_EQ(pty.read_until_ends_with(query), xterm_opening);
    terminal.take_reply(TerminalReply::shape(row.reported));
    EXPECT_FALSE(awaits_shape(terminal)) << row.reported;
    terminal_restore::give_back_from_handler(false);
    EXPECT_EQ(pty.read_until_ends_with("\x1b>"), xterm_restore_with(row.given_back)) << row.reported;
    terminal_restore::take_back_from_handler();
    terminal.restore();
  }
}

// Our cursor colour is set when the terminal's answer comes, and that
// answer is what gives it back, also where the terminal has no reset
// (urxvt): at the end, while stopped, and set again when taken back. A
// terminal that never answers (urxvt 9.30) gets no colour at all.
TEST(PosixTerminal, TheColourIsSetOnTheAnswerWhichGivesItBack) {
  for (const bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "answering" : "silent");
    Pty pty;
    PosixTerminal terminal({pty.slave, pty.slave, "rxvt-unicode-256color", "UTF-8"});
    ASSERT_TRUE(awaits_colour(terminal));
    const std::string opening = std::string("\x1b=") + std::string(colour_query);
    ASSERT_EQ(pty.read_until_ends_with(opening), opening) << "asked, not set";
    const std::string found = answers ? "\x1b]12;rgb:00/ff/00\a" : "";
    if (answers) {
      terminal.take_reply(TerminalReply::colour("rgb:00/ff/00"));
      EXPECT_FALSE(awaits_colour(terminal));
      EXPECT_EQ(pty.read_until_ends_with(our_colour), our_colour) << "set at once";
    }
    terminal_restore::give_back_from_handler(false);
    const std::string handed = pty.read_until_ends_with("\x1b>" + found);
    EXPECT_TRUE(handed.ends_with("\x1b[?25h\x1b>" + found)) << ::testing::PrintToString(handed);
    terminal_restore::take_back_from_handler();
    const std::string taken = "\x1b=" + (answers ? std::string(our_colour) : "");
    EXPECT_EQ(pty.read_until_ends_with(taken), taken);
    terminal.restore();
    EXPECT_TRUE(pty.output_so_far().ends_with("\x1b[?25h\x1b>" + found));
  }
}

// What the stop and continue handlers send: the terminal given back
// (keypad local; the colour, never set without an answer, is left alone)
// and taken again (keypad transmit; the queries are not repeated).
TEST(PosixTerminal, HandlersGiveBackAndTakeAgainTheKeypad) {
  Pty pty;
  PosixTerminal terminal({pty.slave, pty.slave, "xterm-256color", "UTF-8"});
  ASSERT_EQ(pty.read_until_ends_with(query), xterm_opening);
  terminal_restore::give_back_from_handler(false);
  EXPECT_EQ(pty.read_until_ends_with("\x1b>"), xterm_restore_with("\x1b[2 q"));
  terminal_restore::take_back_from_handler();
  EXPECT_EQ(pty.read_until_ends_with(xterm_start), xterm_start);
  terminal.restore();
}

TEST(PosixTerminal, RedirectedInputKeepsCtrlCAsASignal) {
  Pty pty;
  const termios before = attributes_of(pty.slave);
  PosixTerminal terminal({-1, pty.slave, "xterm-256color", "UTF-8"});
  const termios raw = attributes_of(pty.slave);
  EXPECT_NE(raw.c_lflag & ISIG, 0u);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_FALSE(awaits_shape(terminal)) << "no keyboard is read, so no answer could be";
  terminal.restore();
  EXPECT_TRUE(testing::same_attributes(attributes_of(pty.slave), before));
}

TEST(PosixTerminal, SizeAndEncoding) {
  Pty pty;
  {
    PosixTerminal terminal({pty.slave, pty.slave, "xterm", "UTF-8"});
    EXPECT_EQ(terminal.size().rows, 25) << "a pty never given a size is 80x25";
    EXPECT_EQ(terminal.size().columns, 80);
    winsize ws{};
    ws.ws_row = 30;
    ws.ws_col = 100;
    ASSERT_EQ(ioctl(pty.slave, TIOCSWINSZ, &ws), 0);
    EXPECT_EQ(terminal.read_size().rows, 30);
    EXPECT_EQ(terminal.size().columns, 100);
  }
  struct Codeset {
    const char* name;
    const char* box_corner;  // what is written for CP437 C9
  };
  for (const Codeset c :
       {Codeset{"UTF-8", "\xe2\x95\x94"}, Codeset{"IBM437", "\xc9"}, Codeset{"cp437", "\xc9"},
        Codeset{"ANSI_X3.4-1968", "\xe2\x95\x94"}, Codeset{"ISO-8859-1", "+"}}) {
    Pty other;
    PosixTerminal terminal({other.slave, other.slave, "xterm", c.name});
    EXPECT_EQ(terminal.encoding().glyphs()[0xC9], c.box_corner) << c.name;
  }
}

TEST(PosixTerminal, NotATerminalIsRefused) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_THROW(PosixTerminal({fds[0], fds[1], "xterm", "UTF-8"}), std::system_error);
  // Nothing was armed: a handler sends nothing through the refused descriptors.
  terminal_restore::give_back_from_handler(false);
  ASSERT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  char byte = 0;
  EXPECT_EQ(read(fds[0], &byte, 1), -1);
  close(fds[0]);
  close(fds[1]);
}

TEST(PosixTerminal, WriteDeliversEverythingThroughAFullNonBlockingBuffer) {
  Pty pty;
  PosixTerminal terminal({pty.slave, pty.slave, "tmux", "UTF-8"});
  const std::string opening = opening_bytes(terminal_profile("tmux", false), false, true);
  ASSERT_EQ(pty.read_until_ends_with(opening), opening);
  ASSERT_EQ(fcntl(pty.slave, F_SETFL, fcntl(pty.slave, F_GETFL) | O_NONBLOCK), 0);
  std::string big;
  for (int i = 0; big.size() < 200000; ++i) big += "line " + std::to_string(i) + "\r\n";
  std::thread writer([&] { terminal.write(big); });
  const std::string seen = pty.read_until_ends_with(big.substr(big.size() - 40));
  writer.join();
  EXPECT_EQ(seen.size(), big.size());
  EXPECT_TRUE(seen == big);
  fcntl(pty.slave, F_SETFL, fcntl(pty.slave, F_GETFL) & ~O_NONBLOCK);
}

// The suspend character is the one the terminal had, read among the keys
// only where keys are read; a disabled one, or the break key, is none.
TEST(PosixTerminal, SuspendCharacterIsTheTerminalsVsusp) {
  struct Row {
    const char* what;
    int vsusp;  // -1: as the pty has it
    bool keyboard;
    std::optional<char> expected;
  };
  const Row rows[] = {
      {"the default Ctrl-Z", -1, true, '\x1a'},          {"another character", 0x19, true, '\x19'},
      {"disabled", _POSIX_VDISABLE, true, std::nullopt}, {"the break key's byte", 0x03, true, std::nullopt},
      {"no keyboard read", -1, false, std::nullopt},
  };
  for (const Row& row : rows) {
    Pty pty;
    termios t = attributes_of(pty.slave);
    if (row.vsusp >= 0) t.c_cc[VSUSP] = static_cast<cc_t>(row.vsusp);
    ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &t), 0);
    PosixTerminal terminal({row.keyboard ? pty.slave : -1, pty.slave, "xterm-256color", "UTF-8"});
    EXPECT_EQ(terminal.suspend_character(), row.expected) << row.what;
    terminal.restore();
    EXPECT_EQ(attributes_of(pty.slave).c_cc[VSUSP], t.c_cc[VSUSP]) << row.what << ": given back as found";
  }
}

// The shell's line after the restore bytes, in the main flow's restore and
// in the handlers' record, following the row the console screen hands down
// with its bytes: nothing where the cursor starts a fresh row already.
TEST(PosixTerminal, TheShellsLineFollowsWhatTheScreenDrew) {
  struct Row {
    const char* what;
    std::function<void(ConsoleScreen&)> draw;
    std::string line;
  };
  const Row rows[] = {
      {"nothing drawn", [](ConsoleScreen&) {}, ""},
      {"a line ended", [](ConsoleScreen& s) { s.print_line("Choose"); }, ""},
      {"a line left open", [](ConsoleScreen& s) { s.print_text("Your handle? A"); }, "\x1b[2;1H"},
      {"text below the cursor",
       [](ConsoleScreen& s) {
         s.print_line("one");
         s.print_line("two");
         s.put_char(0x0B);  // home
         s.present();
       },
       "\x1b[3;1H"},
      {"the last row drawn",
       [](ConsoleScreen& s) {
         s.toggle_key_number_flag();
         s.clear_screen();
       },
       "\x1b[25;1H\r\n"},
  };
  for (const Row& row : rows) {
    Pty pty;
    PosixTerminal terminal({pty.slave, pty.slave, "xterm-256color", "UTF-8"});
    testing::FakeMusic music;
    ScreenOptions options;
    options.render.terminal = terminal.capabilities();
    ConsoleScreen screen(options, &terminal, music);
    screen.clear_screen();
    row.draw(screen);
    const std::string given_back = xterm_restore_with("\x1b[2 q") + row.line;
    terminal_restore::give_back_from_handler(false);
    EXPECT_TRUE(pty.read_until_ends_with(given_back).ends_with(given_back)) << row.what << ": the handler's";
    terminal_restore::take_back_from_handler();
    terminal.restore();
    EXPECT_TRUE(pty.output_so_far().ends_with(given_back)) << row.what << ": the restore's";
  }
}

// A terminal that cannot place its cursor: a line is ended when the last
// text written left one open; a bell moves nothing.
TEST(PosixTerminal, OnADumbTerminalAnOpenLineIsEndedAtTheRestore) {
  struct Row {
    const char* what;
    std::vector<std::string> writes;
    std::string line;
  };
  const Row rows[] = {
      {"nothing written", {}, ""},
      {"a line ended", {"Choose\r\n"}, ""},
      {"a line left open", {"Choose\r\n", "Your handle? A"}, "\r\n"},
      {"a bell after an ended line", {"Invalid\r\n", "\a"}, ""},
      {"an edit with backspaces", {"? Zeb\b \b"}, "\r\n"},
  };
  for (const Row& row : rows) {
    Pty pty;
    PosixTerminal terminal({pty.slave, pty.slave, "dumb", "UTF-8"});
    std::string written;
    for (const std::string& w : row.writes) {
      terminal.write(w);
      written += w;
    }
    terminal_restore::give_back_from_handler(false);
    EXPECT_EQ(pty.read_until_ends_with(written + row.line), written + row.line) << row.what;
    terminal_restore::take_back_from_handler();
    terminal.restore();
    EXPECT_EQ(pty.output_so_far(), row.line) << row.what << ": the restore's";
  }
}

}  // namespace
}  // namespace tvg
