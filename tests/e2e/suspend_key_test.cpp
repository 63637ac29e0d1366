// The terminal's suspend character (stty susp) typed during a question
// stops the program as SIGTSTP does: the terminal given back, then taken
// again and the screen redrawn. Here the program leads a process group
// with no parent in its session, whose stop the kernel drops, so it goes
// on at once (tmux_test.cpp stops it under a real shell). The character
// is never entered into the answer.
#include <gtest/gtest.h>

#include <csignal>

#include "e2e/tvg_e2e.hpp"

namespace tvg::test {
namespace {

struct SuspendCase {
  const char* name;
  const char* stty;  // the susp setting before the program starts
  char typed;
  bool stops;
  friend void PrintTo(const SuspendCase& c, std::ostream* out) { *out << c.name; }
};

class SuspendKey : public TvgTest, public ::testing::WithParamInterface<SuspendCase> {};

TEST_P(SuspendKey, StopsOnlyForTheTerminalsOwnCharacter) {
  const SuspendCase& c = GetParam();
  ProgramLaunch launch = program();
  launch.argv = {"/bin/sh", "-c", std::string("stty susp ") + c.stty + " && exec '" + TVG_BINARY + "'"};
  auto s = start(launch);
  ASSERT_TRUE(wait_for_menu(*s));
  ASSERT_TRUE(answer(*s, "2", kIntroPrompt));
  ASSERT_TRUE(answer(*s, "", kQuestions[0].prompt));
  s->send("A");
  ASSERT_TRUE(s->wait_for_text(prompt_row(kQuestions[0].prompt, "A")));
  const int row = s->cursor().row;

  const std::size_t before = s->raw_output().size();
  s->send(std::string(1, c.typed) + "B");
  ASSERT_TRUE(s->wait_for_row(row, prompt_row(kQuestions[0].prompt, "AB")));
  // The region reset is the give-back's alone.
  const bool given_back = s->raw_output().find("\x1b[r", before) != std::string::npos;
  EXPECT_EQ(given_back, c.stops) << testing::PrintToString(s->raw_output().substr(before));
  if (c.stops) {
    EXPECT_TRUE(wait_for_raw_mode(*s));
    EXPECT_NE(s->raw_output().find("\x1b[2J", before), std::string::npos) << "the screen is drawn again";
  }
  EXPECT_EQ(s->cursor(), (CursorPos{row, cells(prompt_row(kQuestions[0].prompt, "AB")) + 1}));
  ASSERT_TRUE(answer(*s, "", kQuestions[1].prompt)) << "the line ends with Enter as ever";
  s->signal(SIGTERM);
  EXPECT_EQ(s->wait_for_exit(), ExitStatus::code(128 + SIGTERM)) << s->dump();
}

INSTANTIATE_TEST_SUITE_P(Characters, SuspendKey,
                         ::testing::Values(SuspendCase{"CtrlZ", "^Z", '\x1a', true},
                                           SuspendCase{"DisabledCtrlZ", "undef", '\x1a', false},
                                           SuspendCase{"CtrlYInstead", "^Y", '\x19', true},
                                           SuspendCase{"CtrlZWhenCtrlYIsTheKey", "^Y", '\x1a', false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace tvg::test
