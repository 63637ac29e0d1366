// Where the shell's prompt starts after a run: on every end the cursor is
// left at column 1 of a row below everything the program drew, so nothing
// is overwritten; at the terminal's last row a line feed makes that row.
// On a dumb terminal a line left open is ended.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>

#include "e2e/tvg_e2e.hpp"

namespace tvg::test {
namespace {

class ShellLine : public TvgTest {
 protected:
  // The cursor at column 1 with every row from its own down blank: the
  // shell's prompt overwrites nothing.
  static ::testing::AssertionResult fresh_line_below_everything(const PtySession& s) {
    const CursorPos at = s.cursor();
    if (at.col != 1)
      return ::testing::AssertionFailure() << "the cursor is at column " << at.col << "\n" << s.dump();
    for (int r = at.row; r <= s.rows(); ++r) {
      if (!s.row_text(r).empty())
        return ::testing::AssertionFailure() << "row " << r << " below the cursor holds text\n" << s.dump();
    }
    return ::testing::AssertionSuccess();
  }

  // The first question, "A" typed after it; its row.
  static int at_the_first_question_with_a_typed(PtySession& s) {
    EXPECT_TRUE(wait_for_menu(s));
    EXPECT_TRUE(answer(s, "2", kIntroPrompt));
    EXPECT_TRUE(answer(s, "", kQuestions[0].prompt));
    s.send("A");
    EXPECT_TRUE(s.wait_for_text(prompt_row(kQuestions[0].prompt, "A")));
    return s.cursor().row;
  }

  // The program on a dumb terminal, waiting at the menu's prompt.
  std::unique_ptr<PtySession> start_dumb_at_the_menu() {
    ProgramLaunch launch = program();
    launch.env.emplace_back("TERM", "dumb");
    auto s = start(launch);
    EXPECT_TRUE(
        s->wait_for([&] { return s->raw_output().ends_with(kMenuPrompt + "? "); }, "the menu prompt"));
    return s;
  }
};

TEST_F(ShellLine, QuitLeavesTheCursorWhereTheEndPutIt) {
  auto s = start();
  ASSERT_TRUE(wait_for_menu(*s));
  s->send("3\r");
  ASSERT_EQ(s->wait_for_exit(), ExitStatus::code(0)) << s->dump();
  EXPECT_EQ(s->row_text(16), prompt_row(kMenuPrompt, "3"));
  EXPECT_EQ(s->cursor(), (CursorPos{17, 1}));
  EXPECT_TRUE(fresh_line_below_everything(*s));
}

// SIGTERM and SIGHUP end through the main flow, SIGUSR1 in its handler.
class ShellLineAfterSignal : public ShellLine, public ::testing::WithParamInterface<int> {};

TEST_P(ShellLineAfterSignal, AtAQuestionTheCursorGoesBelowTheTypedAnswer) {
  const int sig = GetParam();
  auto s = start();
  const int row = at_the_first_question_with_a_typed(*s);
  ASSERT_FALSE(HasFailure());
  s->signal(sig);
  const ExitStatus ended = s->wait_for_exit();
  EXPECT_EQ(ended, sig == SIGUSR1 ? ExitStatus::signalled(sig) : ExitStatus::code(128 + sig)) << s->dump();
  EXPECT_EQ(s->row_text(row), prompt_row(kQuestions[0].prompt, "A")) << "the answer stays as typed";
  EXPECT_EQ(s->cursor(), (CursorPos{row + 1, 1}));
  EXPECT_TRUE(fresh_line_below_everything(*s));
  EXPECT_TRUE(attributes_as_before(*s));
}

INSTANTIATE_TEST_SUITE_P(Ends, ShellLineAfterSignal, ::testing::Values(SIGTERM, SIGHUP, SIGUSR1),
                         [](const auto& param_info) {
                           switch (param_info.param) {
                             case SIGTERM: return "SIGTERM";
                             case SIGHUP: return "SIGHUP";
                             default: return "FatalSIGUSR1";
                           }
                         });

TEST_F(ShellLine, AfterAnErrorEndTheCursorIsBelowTheReport) {
  std::filesystem::create_directory(answer_file());  // error 75 before the first question
  auto s = start();
  ASSERT_TRUE(wait_for_menu(*s));
  ASSERT_TRUE(answer(*s, "2", kIntroPrompt));
  s->send(key::enter);
  ASSERT_TRUE(s->wait_for_row(5, kHitAnyKey));
  EXPECT_EQ(press_key_until_exit(*s), ExitStatus::code(75)) << s->dump();
  EXPECT_TRUE(std::regex_match(s->row_text(3), std::regex(report_pattern("Path/File access error"))));
  EXPECT_EQ(s->cursor(), (CursorPos{6, 1}));
  EXPECT_TRUE(fresh_line_below_everything(*s));
}

// With the key numbers shown, the console's last row is drawn on: the
// terminal scrolls one row up and the shell gets the bottom row.
TEST_F(ShellLine, WhenTheLastRowIsDrawnALineFeedMakesAFreshOne) {
  auto s = start();
  ASSERT_TRUE(wait_for_menu(*s));
  s->send("\x14");  // Ctrl-T: the key numbers from the next clear on
  ASSERT_TRUE(answer(*s, "1", kInfoPrompt));
  const std::string key_row = "1       2       3       4       5       6       7       8       9       10";
  ASSERT_EQ(s->row_text(25), key_row);
  const std::string prompt_row_text = s->row_text(24);
  s->signal(SIGTERM);
  ASSERT_EQ(s->wait_for_exit(), ExitStatus::code(128 + SIGTERM)) << s->dump();
  EXPECT_EQ(s->row_text(24), key_row) << "scrolled up one row";
  EXPECT_EQ(s->row_text(23), prompt_row_text);
  EXPECT_EQ(s->cursor(), (CursorPos{25, 1}));
  EXPECT_TRUE(fresh_line_below_everything(*s));
}

// A terminal smaller than the console shows the window that holds the
// cursor, here the question's row as the terminal's last: a line feed
// makes the shell's row.
TEST_F(ShellLine, InASmallTerminalTheQuestionsRowScrollsUpForTheShell) {
  auto s = start();
  at_the_first_question_with_a_typed(*s);
  ASSERT_FALSE(HasFailure());
  const std::size_t before = s->raw_output().size();
  s->resize(2, 80);
  // The emulator keeps the cursor's row in view itself: wait for the
  // program's own redraw.
  ASSERT_TRUE(s->wait_for(
      [&] {
        return s->raw_output().find(prompt_row(kQuestions[0].prompt, "A"), before) != std::string::npos;
      },
      "the window redrawn"));
  s->signal(SIGTERM);
  ASSERT_EQ(s->wait_for_exit(), ExitStatus::code(128 + SIGTERM)) << s->dump();
  EXPECT_EQ(s->row_text(1), prompt_row(kQuestions[0].prompt, "A"));
  EXPECT_EQ(s->cursor(), (CursorPos{2, 1}));
  EXPECT_TRUE(fresh_line_below_everything(*s));
}

TEST_F(ShellLine, OnADumbTerminalAnOpenLineIsEnded) {
  auto s = start_dumb_at_the_menu();
  ASSERT_FALSE(HasFailure());
  s->send("2");
  ASSERT_TRUE(s->wait_for([&] { return s->raw_output().ends_with("? 2"); }, "the 2 echoed"));
  s->signal(SIGTERM);
  ASSERT_EQ(s->wait_for_exit(), ExitStatus::code(128 + SIGTERM)) << s->dump();
  EXPECT_TRUE(s->raw_output().ends_with("? 2\r\n"));
  EXPECT_TRUE(fresh_line_below_everything(*s));
}

TEST_F(ShellLine, OnADumbTerminalAnEndedLineGetsNoOtherOne) {
  auto s = start_dumb_at_the_menu();
  ASSERT_FALSE(HasFailure());
  s->send("3\r");
  ASSERT_EQ(s->wait_for_exit(), ExitStatus::code(0)) << s->dump();
  EXPECT_TRUE(s->raw_output().ends_with("? 3\r\n"));
  EXPECT_FALSE(s->raw_output().ends_with("\r\n\r\n"));
}

}  // namespace
}  // namespace tvg::test
