// The ends of a run on a terminal other than choice 3: the break key and its
// key wait, and the termination signals; every one gives the terminal back
// with the attributes it had before the run, as a stop does until the
// program continues.
#include <gtest/gtest.h>

#include <csignal>

#include "e2e/tvg_e2e.hpp"

namespace tvg::test {
namespace {

class End : public TvgTest {
 protected:
  static void expect_terminal_restored(const PtySession& s) {
    EXPECT_TRUE(attributes_as_before(s));
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_EQ(s.cursor_shape(), s.initial_cursor_shape());
    EXPECT_TRUE(s.pen_colours_default());
  }

  // Types "1" at the menu prompt and waits for its echo.
  static void type_one_at_the_menu(PtySession& s) {
    ASSERT_TRUE(wait_for_menu(s));
    s.send("1");
    ASSERT_TRUE(s.wait_for_cursor({16, 53}));
    ASSERT_TRUE(s.wait_for_row(16, prompt_row(kMenuPrompt, "1")));
  }

  static void expect_break_rows(PtySession& s) {
    EXPECT_TRUE(s.wait_for_row(16, prompt_row(kMenuPrompt, "1*Break*")));
    EXPECT_TRUE(s.wait_for_row(17, kHitAnyKey));
  }
};

TEST_F(End, BreakKeyAfterTypingShowsBreakThenWaitsForAKey) {
  auto s = start();
  ASSERT_NO_FATAL_FAILURE(type_one_at_the_menu(*s));
  s->send(key::ctrl_c);
  expect_break_rows(*s);
  EXPECT_EQ(s->bells(), 0);
  EXPECT_EQ(press_key_until_exit(*s), ExitStatus::code(0)) << s->dump();
  EXPECT_EQ(s->row_text(17), kHitAnyKey) << "the key is not echoed";
  EXPECT_EQ(s->cursor(), (CursorPos{18, 1}));
  for (int r = 18; r <= 25; ++r) EXPECT_EQ(s->row_text(r), "") << "row " << r;
  expect_terminal_restored(*s);
}

TEST_F(End, KeyWithAnEscapeSequenceIsTakenWhole) {
  auto s = start();
  ASSERT_NO_FATAL_FAILURE(type_one_at_the_menu(*s));
  s->send(key::ctrl_c);
  expect_break_rows(*s);
  const std::string up = "\x1b[A";
  EXPECT_EQ(press_key_until_exit(*s, up), ExitStatus::code(0)) << s->dump();
  // No tail of the key is left for the shell. (A press that came after
  // the program had ended is left whole, and is no fault.)
  std::string left = s->leftover_input();
  for (auto at = left.find(up); at != std::string::npos; at = left.find(up)) left.erase(at, up.size());
  EXPECT_EQ(left, "");
}

TEST_F(End, KeyTypedBeforeTheKeyWaitDoesNotEndIt) {
  auto s = start();
  ASSERT_NO_FATAL_FAILURE(type_one_at_the_menu(*s));
  s->send(std::string(key::ctrl_c) + "x");  // one write: the x is already waiting
  expect_break_rows(*s);
  // Absence can only be shown over some time; the pause before the wait is
  // a fraction of a second.
  EXPECT_EQ(s->wait_for_exit(Duration{1500}), ExitStatus{}) << s->dump();
  EXPECT_EQ(press_key_until_exit(*s), ExitStatus::code(0)) << s->dump();
  expect_terminal_restored(*s);
}

TEST_F(End, InterruptSignalWhileALineIsReadBreaksAtOnce) {
  auto s = start();
  ASSERT_NO_FATAL_FAILURE(type_one_at_the_menu(*s));
  s->signal(SIGINT);
  expect_break_rows(*s);
  EXPECT_EQ(press_key_until_exit(*s), ExitStatus::code(0)) << s->dump();
  expect_terminal_restored(*s);
}

TEST_F(End, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  auto s = start();
  ASSERT_TRUE(wait_for_menu(*s));
  // The program here leads a process group with no parent in its session,
  // whose stop the kernel drops: it gives the terminal back (its own
  // attributes, the cursor shown) and, since no SIGCONT may follow, takes it
  // again at once. Under a shell the stop lasts until SIGCONT.
  const std::size_t before = s->raw_output().size();
  s->signal(SIGTSTP);
  EXPECT_TRUE(s->wait_for([&] { return s->raw_output().find("\x1b[?25h", before) != std::string::npos; },
                          "the terminal given back, the cursor shown"));
  s->signal(SIGCONT);
  ASSERT_TRUE(wait_for_raw_mode(*s));
  ASSERT_TRUE(wait_for_menu(*s));
  s->send("3\r");
  EXPECT_EQ(s->wait_for_exit(), ExitStatus::code(0)) << s->dump();
  EXPECT_EQ(s->row_text(16), prompt_row(kMenuPrompt, "3"));
  expect_terminal_restored(*s);
}

class EndBySignal : public End, public ::testing::WithParamInterface<int> {};

TEST_P(EndBySignal, AtAPromptExitsWith128PlusTheSignalAndNoKeyWait) {
  const int sig = GetParam();
  auto s = start();
  ASSERT_TRUE(wait_for_menu(*s));
  s->send("2");
  ASSERT_TRUE(s->wait_for_row(16, prompt_row(kMenuPrompt, "2")));
  s->signal(sig);
  EXPECT_EQ(s->wait_for_exit(), ExitStatus::code(128 + sig)) << s->dump();
  EXPECT_FALSE(s->wait_for_text(kHitAnyKey, Duration{0}));
  EXPECT_EQ(s->row_text(16), prompt_row(kMenuPrompt, "2")) << "the screen stays";
  expect_terminal_restored(*s);
}

TEST_P(EndBySignal, DuringTheStartUpTuneEndsAtOnce) {
  const int sig = GetParam();
  without_sound_device();  // the tune takes its 2.7 s
  auto s = start();
  ASSERT_TRUE(wait_for_raw_mode(*s));
  s->signal(sig);
  EXPECT_EQ(s->wait_for_exit(), ExitStatus::code(128 + sig)) << s->dump();
  EXPECT_EQ(s->raw_output().find("Please Choose One"), std::string::npos)
      << "the menu was drawn after the signal";
  expect_terminal_restored(*s);
}

INSTANTIATE_TEST_SUITE_P(HangupAndTerminate, EndBySignal, ::testing::Values(SIGHUP, SIGTERM),
                         [](const auto& param_info) {
                           return param_info.param == SIGHUP ? "SIGHUP" : "SIGTERM";
                         });

}  // namespace
}  // namespace tvg::test
