// The terminal's suspend character (stty susp) typed during a question
// stops the program as SIGTSTP does: the terminal given back, then taken
// again and the screen redrawn. In the first cases the program leads a
// process group with no parent in its session, whose stop the kernel drops,
// so it goes on at once; the character is never entered into the answer.
// Then the start-up tune: the key stops the program under an interactive
// shell while the tune plays, and the other keys typed meanwhile wait for
// the menu's line.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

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

// The state letter of /proc/PID/stat ('S' sleeping, 'T' stopped, 'Z'
// ended, ...); 0 once the process is gone.
char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t name_end = line.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= line.size() ? '\0' : line[name_end + 2];
}

bool row_reads(const PtySession& s, const std::string& text) {
  for (int r = 1; r <= s.rows(); ++r)
    if (s.row_text(r) == text) return true;
  return false;
}

// Ctrl-Z a second into the tune stops the program then, not at the menu's
// first key wait: the line typed next is the shell's, the terminal gets
// back the cursor it reported (a bar, set before the program started), and
// after fg the menu's answer is empty and a choice works.
class StartUpTune : public TvgTest {};

TEST_F(StartUpTune, TheSuspendKeyStopsAtOnceAndTheNextLineIsTheShells) {
  using namespace std::chrono_literals;
  without_sound_device();  // the tune takes its real time, about 2.7 s
  ProgramLaunch launch = program();
  launch.argv = {"bash", "--norc", "--noprofile", "-i"};
  launch.env.emplace_back("PS1", "$ ");
  auto s = start(launch);
  ASSERT_TRUE(s->wait_for([&] { return s->row_text(1) == "$"; }, "the shell's prompt"));
  s->send("printf '\\033[5 q'; '" + std::string(TVG_BINARY) + "'\r");
  // The program's queries are its first writes; the tune starts after them.
  std::size_t query = std::string::npos;
  ASSERT_TRUE(s->wait_for(
      [&] {
        query = s->raw_output().find("\x1bP$q q\x1b\\");
        return query != std::string::npos;
      },
      "the cursor-style query"));
  const pid_t job = s->foreground_group();
  ASSERT_NE(job, s->pid()) << "the shell has started the program as a job of its own";
  std::this_thread::sleep_until(s->arrival_of(query).value() + 1s);

  const std::size_t before = s->raw_output().size();
  const auto typed = std::chrono::steady_clock::now();
  s->send("\x1a");
  std::optional<std::chrono::steady_clock::time_point> stopped;
  while (!stopped && std::chrono::steady_clock::now() < typed + kDefaultDeadline) {
    if (process_state(job) == 'T') {
      stopped = std::chrono::steady_clock::now();
    } else {
      std::this_thread::sleep_for(1ms);
    }
  }
  ASSERT_TRUE(stopped) << "never stopped\n" << s->dump();
  EXPECT_LT(*stopped - typed, 100ms) << "stopped after "
                                     << std::chrono::duration_cast<Duration>(*stopped - typed).count()
                                     << " ms";
  EXPECT_EQ(s->screen_text().find(kMenuPrompt), std::string::npos) << "stopped while the tune played";

  // The terminal given back: the region reset, then the shape it reported.
  ASSERT_TRUE(s->wait_for([&] { return s->raw_output().find("\x1b[r", before) != std::string::npos; },
                          "the terminal given back"));
  ASSERT_TRUE(s->wait_for([&] { return s->cursor_shape() == CursorShape::bar; }, "the bar cursor back"));
  const std::string given_back = s->raw_output().substr(before);
  EXPECT_NE(given_back.find("\x1b[5 q"), std::string::npos) << testing::PrintToString(given_back);
  EXPECT_EQ(given_back.find("\x1b[2 q"), std::string::npos) << "not the entry's reset";

  s->send("echo typed-for-the-shell\r");
  ASSERT_TRUE(s->wait_for([&] { return row_reads(*s, "typed-for-the-shell"); }, "the shell's echo"));
  s->send("fg\r");
  ASSERT_TRUE(wait_for_menu(*s)) << "the menu with nothing typed at its prompt";
  ASSERT_TRUE(
      s->wait_for([&] { return s->cursor_shape() == CursorShape::underline; }, "the program's cursor"));
  s->send("3\r");
  ASSERT_TRUE(s->wait_for(
      [&] {
        const char state = process_state(job);
        return state == 'Z' || state == '\0';
      },
      "the program's end"));
  s->send("echo status=$?\r");
  ASSERT_TRUE(s->wait_for([&] { return row_reads(*s, "status=0"); }, "the program's exit status"))
      << s->dump();
  s->send("exit\r");
  EXPECT_EQ(s->wait_for_exit(), ExitStatus::code(0)) << s->dump();
}

// Keys typed while the tune plays are taken in then but wait, edits
// included, for the menu's first line.
TEST_F(StartUpTune, OtherKeysTypedMeanwhileWaitForTheMenusLine) {
  without_sound_device();
  auto s = start();
  ASSERT_TRUE(s->wait_for([&] { return s->raw_output().find("\x1bP$q q\x1b\\") != std::string::npos; },
                          "the cursor-style query"));
  ASSERT_EQ(s->screen_text().find(kMenuPrompt), std::string::npos) << "the tune is still playing";
  s->send("9" + std::string(key::backspace) + "1");
  ASSERT_TRUE(s->wait_for_row(16, prompt_row(kMenuPrompt, "1")));
  ASSERT_TRUE(answer(*s, "", kInfoPrompt)) << "the line typed ahead is the choice";
  s->signal(SIGTERM);
  EXPECT_EQ(s->wait_for_exit(), ExitStatus::code(128 + SIGTERM)) << s->dump();
}

}  // namespace
}  // namespace tvg::test
