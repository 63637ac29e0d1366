// The report's exact bytes, and the end sequence's order and exit statuses,
// on a console or stream-mode screen with scripted keys.
#include <gtest/gtest.h>

#include <deque>
#include <regex>
#include <string>
#include <vector>

#include "base/idle_timeout.hpp"
#include "console/console_screen.hpp"
#include "console/stream_screen.hpp"
#include "runtime/program.hpp"
#include "support/console_screen_probe.hpp"

namespace tvg {
namespace {

// Joins the writes into one string, so the tests check the bytes and not how they were split into
// calls.
struct RecordingStream : StreamSink {
  std::string bytes;
  void write(std::string_view b) override { bytes.append(b); }
};
struct RecordingTerminal : TerminalSink {
  std::string bytes;
  void write(std::string_view b) override { bytes.append(b); }
};
// Returns at once, so output to the screens never waits for music to finish.
struct IdleMusic : MusicGate {
  void wait_while_music_busy() override {}
};
// Hands out the scripted keys in order, then end_of_input for ever, so a key wait that outlasts
// its script ends instead of hanging the test.
struct ScriptedKeys : KeySource {
  std::deque<Key> keys;
  int discards = 0;
  Key read_key() override {
    if (keys.empty()) return Key{Key::Kind::end_of_input};
    Key k = keys.front();
    keys.pop_front();
    return k;
  }
  bool key_waiting() override { return !keys.empty(); }
  // Drops the rest of the script, as typed-ahead keys would be lost; the count lets a test see
  // that it happened.
  void discard_keys() override {
    ++discards;
    keys.clear();
  }
};

// Members are built in the order declared, and that order matters: the screens take the sinks and
// the music gate, and the program takes a screen and the keys, so each must follow what it uses.
// The callbacks capture this, so a harness has to stay where it was built.
struct Harness {
  RecordingStream stream;
  RecordingTerminal terminal;
  IdleMusic music;
  ScriptedKeys keys;
  std::vector<std::string> events;
  ConsoleScreen screen;
  StreamScreen stream_screen;
  Program program;

  // The output flag decides which of the two screens the program writes to. The cast gives both
  // branches the common type Screen&, without which the conditional would not compile.
  explicit Harness(ConsoleFlags flags)
      : screen(ScreenOptions{{80, 25}}, &terminal, music),
        stream_screen(stream, music),
        program(EndServices{flags.output_is_console ? static_cast<Screen&>(screen) : stream_screen, keys,
                            flags, [this] { events.emplace_back("close_all_files"); },
                            [this] { events.emplace_back("stop_music"); },
                            [this](std::chrono::milliseconds duration) {
                              // Records the pause instead of sleeping, which keeps the tests fast
                              // and the length checkable.
                              events.push_back("pause " + std::to_string(duration.count()) + " ms");
                            }}) {}
};

constexpr ConsoleFlags kRedirected{false, false};
constexpr ConsoleFlags kConsole{true, true};

// A fresh harness for each number keeps one report in the stream. 255 is the largest value an exit
// status can carry on POSIX systems, so each number here can be returned unchanged.
TEST(ErrorReport, ExactBytesForEveryNumberInStreamMode) {
  for (int n = 1; n <= 255; ++n) {
    Harness h(kRedirected);
    const int status = h.program.run([n](StatementSite& site) {
      // Set before the raise, because the report takes its address from the current site.
      site.current = Site::menu_choice;
      raise_runtime_error(n);
    });
    EXPECT_EQ(status, n);
    EXPECT_EQ(h.stream.bytes, "\r\n" + std::string(error_message(n)) + " in module TVG      at address " +
                                  format_address(address_of(Site::menu_choice)) + "\r\n");
  }
}

// The whole event list is compared, so a pause or a second close would fail as surely as a wrong
// order.
TEST(EndSequence, NormalEndClosesFilesThenStopsMusicWithoutKeyWait) {
  Harness h(kConsole);
  EXPECT_EQ(h.program.run([](StatementSite&) { end_program(); }), 0);
  EXPECT_EQ(h.events, (std::vector<std::string>{"close_all_files", "stop_music"}));
  EXPECT_EQ(h.stream.bytes, "");
}

TEST(EndSequence, BreakOnTheConsoleWritesBreakAndWaitsForOneKeyAfterDiscarding) {
  Harness h(kConsole);
  // Stands for a key typed ahead: it must not answer the prompt, which the user has not yet seen.
  h.keys.keys = {Key::of_byte('x')};
  const int status = h.program.run([&h](StatementSite&) {
    h.screen.put_text("   1");
    throw ProgramEnd{ProgramEnd::Kind::break_key};
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(h.events, (std::vector<std::string>{"close_all_files", "stop_music", "pause 300 ms"}));
  // The key typed before the wait was discarded; the wait took the end of the script.
  EXPECT_GE(h.keys.discards, 2);
  std::string row1;
  std::string row2;
  // Cells are numbered from 1. The first row holds 4 characters of program text and 7 of
  // "*Break*", 11 in all, so the word follows on the same line; the prompt on the next row has 31.
  for (int c = 1; c <= 11; ++c) row1 += static_cast<char>(test::model_of(h.screen).cell(1, c));
  for (int c = 1; c <= 31; ++c) row2 += static_cast<char>(test::model_of(h.screen).cell(2, c));
  EXPECT_EQ(row1, "   1*Break*");
  EXPECT_EQ(row2, "Hit any key to return to system");
  EXPECT_EQ(test::model_of(h.screen).row(), 3);
  EXPECT_EQ(test::model_of(h.screen).column(), 1);
}

// A resize during the key wait is no key: the screen is drawn again at the
// size it reports and the wait goes on until a key comes, that key alone.
TEST(EndSequence, AResizeDuringTheKeyWaitRedrawsAndTheWaitGoesOn) {
  Harness h(kConsole);
  // The discard keeps the script, which would otherwise be emptied before the wait began. The
  // window is noted before each key is handed over, so an entry shows the effect of the key before
  // it: entry 1 is the size set by the first resize.
  struct KeysAfterTheDiscard : ScriptedKeys {
    explicit KeysAfterTheDiscard(const ConsoleScreen& screen) : watched(screen) {}
    void discard_keys() override { ++discards; }  // what follows comes after it
    Key read_key() override {
      windows_at_read.push_back(test::model_of(watched).view_window());
      return ScriptedKeys::read_key();
    }
    const ConsoleScreen& watched;
    std::vector<ViewWindow> windows_at_read;
  } keys(h.screen);
  // Three reads are expected: two resizes that do not end the wait, then 'x', which does. 'y' must
  // stay in the queue.
  keys.keys = {Key::of_resize(20, 60), Key::of_resize(10, 40), Key::of_byte('x'), Key::of_byte('y')};
  Program program(EndServices{h.screen, keys, kConsole, [] {}, [] {}, [](std::chrono::milliseconds) {}});
  EXPECT_EQ(program.run([](StatementSite&) { throw ProgramEnd{ProgramEnd::Kind::break_key}; }), 0);
  // An ASSERT, since the indexing below would run past the end of a shorter list.
  ASSERT_EQ(keys.windows_at_read.size(), 3u);
  EXPECT_EQ(keys.windows_at_read[1].rows, 20);
  EXPECT_EQ(keys.windows_at_read[1].columns, 60);
  EXPECT_EQ(keys.windows_at_read[2].rows, 10);
  EXPECT_EQ(keys.windows_at_read[2].columns, 40);
  EXPECT_EQ(keys.keys, std::deque<Key>{Key::of_byte('y')}) << "the wait took one key";
  // The cursor is where the prompt left it, so the redraws did not write the prompt again.
  EXPECT_EQ(test::model_of(h.screen).row(), 3);
  EXPECT_EQ(test::model_of(h.screen).column(), 1);
}

// Without a console there is nobody to press a key, so no pause is recorded and the prompt does
// not appear in the stream.
TEST(EndSequence, BreakInStreamModeHasNoKeyWait) {
  Harness h(kRedirected);
  EXPECT_EQ(h.program.run([](StatementSite&) { throw ProgramEnd{ProgramEnd::Kind::break_key}; }), 0);
  EXPECT_EQ(h.stream.bytes, "*Break*");
  EXPECT_EQ(h.events, (std::vector<std::string>{"close_all_files", "stop_music"}));
}

TEST(EndSequence, ErrorWhileClosingGivesASecondReportAndStillOneKeyWait) {
  Harness h(kConsole);
  int closes = 0;
  Program program(EndServices{h.screen, h.keys, kConsole,
                              [&] {
                                // Only the first close fails. The error's own end sequence closes
                                // again, and that second call succeeds, which ends the chain with
                                // two closes.
                                if (closes++ == 0) raise_runtime_error(61);
                              },
                              [&] { h.events.emplace_back("stop_music"); },
                              [&](std::chrono::milliseconds duration) {
                                h.events.push_back("pause " + std::to_string(duration.count()) + " ms");
                              }});
  const int status = program.run([](StatementSite& site) {
    site.current = Site::application_end;
    raise_runtime_error(75);
  });
  // The later error decides the status: 61 replaces the 75 that began the end.
  EXPECT_EQ(status, 61);
  EXPECT_EQ(closes, 2);
  EXPECT_EQ(std::count(h.events.begin(), h.events.end(), "pause 300 ms"), 1);
  // Reads a row without its trailing blanks. On a blank row find_last_not_of gives npos, and
  // adding 1 wraps it to 0, so the result is empty.
  const auto row_text = [&h](int r) {
    std::string text;
    for (int c = 1; c <= 80; ++c) text += static_cast<char>(test::model_of(h.screen).cell(r, c));
    return text.substr(0, text.find_last_not_of(' ') + 1);
  };
  const std::string where = format_address(address_of(Site::application_end));
  // Each report starts and ends with a line break, which leaves an empty row between them and puts
  // the texts on rows 2, 4 and 6. Both carry the same address, since the site is still the one set
  // before the first error.
  EXPECT_EQ(row_text(2), "Path/File access error in module TVG      at address " + where);
  EXPECT_EQ(row_text(4), "Disk full in module TVG      at address " + where);
  EXPECT_EQ(row_text(6), "Hit any key to return to system");
}

// The status follows the shell's convention of 128 plus the signal number, here 143.
TEST(EndSequence, TerminationSignalEndsWithoutKeyWait) {
  Harness h(kConsole);
  EXPECT_EQ(h.program.run([](StatementSite&) { throw TerminationSignal{15}; }), 128 + 15);
  EXPECT_EQ(h.events, (std::vector<std::string>{"close_all_files", "stop_music"}));
}

// The idle limit ends the run as a hang-up does (files closed, no key wait)
// with its own line and status; at the key wait too, where it ends the wait.
TEST(EndSequence, IdleLimitEndsWithItsLineAndStatus124WithoutKeyWait) {
  Harness stream(kRedirected);
  EXPECT_EQ(stream.program.run([&stream](StatementSite&) {
    // Leaves an unfinished line, so that the bytes below show a line break put in before the idle
    // text.
    stream.stream_screen.put_text("? abc");
    throw IdleTimeout{};
  }),
            124);
  EXPECT_EQ(stream.stream.bytes, "? abc\r\n" + std::string(Program::kIdleEndText) + "\r\n");
  EXPECT_EQ(stream.events, (std::vector<std::string>{"close_all_files", "stop_music"}));

  // The limit runs out in the key wait itself, after the end sequence has already begun.
  struct IdleKeys : ScriptedKeys {
    Key read_key() override { throw IdleTimeout{}; }
  } idle_keys;
  Harness console(kConsole);
  Program program(EndServices{
      console.screen, idle_keys, kConsole, [&console] { console.events.emplace_back("close_all_files"); },
      [&console] { console.events.emplace_back("stop_music"); }, [](std::chrono::milliseconds) {}});
  EXPECT_EQ(program.run([](StatementSite&) { throw ProgramEnd{ProgramEnd::Kind::break_key}; }), 124);
  // The files are closed once, before the wait. The music is stopped then and again when the limit
  // cuts the wait short, so stopping it must be harmless when repeated.
  EXPECT_EQ(console.events, (std::vector<std::string>{"close_all_files", "stop_music", "stop_music"}));
  std::string row3;
  // Row 1 holds "*Break*" and row 2 the prompt, so the idle text starts on row 3.
  for (int c = 1; c <= static_cast<int>(Program::kIdleEndText.size()); ++c)
    row3 += static_cast<char>(test::model_of(console.screen).cell(3, c));
  EXPECT_EQ(row3, Program::kIdleEndText);
}

// A failed allocation is reported like a numbered runtime error and gives its number as the
// status. The search stops at the module's name because the run sets no site, so the address is
// not part of the check.
TEST(EndSequence, OutOfMemoryIsError7) {
  Harness h(kRedirected);
  EXPECT_EQ(h.program.run([](StatementSite&) { throw std::bad_alloc(); }), 7);
  EXPECT_NE(h.stream.bytes.find("Out of memory in module TVG"), std::string::npos);
}

}  // namespace
}  // namespace tvg
