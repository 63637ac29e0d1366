// The built program inside a real tmux: a server of the test's own (no
// configuration, its own socket in the test's directory), killed at the end
// whatever happens. With keypad transmit mode set, tmux sends keypad Enter
// as SS3 M, which ends a line; in normal keypad mode it would be 0A.
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tvg_e2e.hpp"

namespace tvg::test {
namespace {

class TmuxServer {
 public:
  explicit TmuxServer(const std::filesystem::path& dir) : dir_(dir) {}
  ~TmuxServer() { run({"kill-server"}); }
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  StreamResult run(const std::vector<std::string>& args) const {
    StreamOptions options;
    options.program.argv = {"tmux", "-f", "/dev/null", "-L", "tvg-test"};
    options.program.argv.insert(options.program.argv.end(), args.begin(), args.end());
    options.program.cwd = dir_;
    options.program.env = {{"TMUX_TMPDIR", dir_.string()}, {"HOME", dir_.string()}};
    options.deadline = Duration{10000};
    return run_stream(options);
  }

  std::string pane_text() const { return run({"capture-pane", "-p", "-t", "tvg"}).out; }

  // Waits until the pane shows `text`, polling tmux until the deadline.
  ::testing::AssertionResult wait_for_pane(const std::string& text,
                                           Duration deadline = kDefaultDeadline) const {
    const auto until = std::chrono::steady_clock::now() + deadline;
    std::string shown;
    while (std::chrono::steady_clock::now() < until) {
      shown = pane_text();
      if (shown.find(text) != std::string::npos) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ::testing::AssertionFailure() << "the pane never showed \"" << text << "\"; it shows:\n" << shown;
  }

 private:
  std::filesystem::path dir_;
};

class InsideTmux : public TvgTest {
 protected:
  // The program started in a detached 80x25 session named tvg.
  void start_in_tmux() {
    const StreamResult version = tmux.run({"-V"});
    ASSERT_EQ(version.status, ExitStatus::code(0)) << "tmux is not installed (scripts/install-deps test)";
    const std::string command = "exec env ALSA_CONFIG_PATH='" + (dir_ / "asound.conf").string() + "' '" +
                                std::string(TVG_BINARY) + "'";
    const StreamResult started = tmux.run(
        {"new-session", "-d", "-s", "tvg", "-x", "80", "-y", "25", "-c", dir_.path().string(), command});
    ASSERT_EQ(started.status, ExitStatus::code(0)) << started.err;
  }

  // An interactive shell (job control on, prompt "$ ") in a detached 80x25
  // session named tvg, the program to be started from it.
  void start_shell_in_tmux() {
    const StreamResult version = tmux.run({"-V"});
    ASSERT_EQ(version.status, ExitStatus::code(0)) << "tmux is not installed (scripts/install-deps test)";
    const StreamResult started =
        tmux.run({"new-session", "-d", "-s", "tvg", "-x", "80", "-y", "25", "-c", dir_.path().string(),
                  "exec env PS1='$ ' bash --norc --noprofile -i"});
    ASSERT_EQ(started.status, ExitStatus::code(0)) << started.err;
    ASSERT_TRUE(tmux.wait_for_pane("$"));
  }

  std::string program_command() const {
    return "ALSA_CONFIG_PATH='" + (dir_ / "asound.conf").string() + "' '" + std::string(TVG_BINARY) + "'";
  }

  ::testing::AssertionResult keys(std::initializer_list<std::string> k) const {
    std::vector<std::string> args = {"send-keys", "-t", "tvg"};
    args.insert(args.end(), k.begin(), k.end());
    const StreamResult sent = tmux.run(args);
    if (sent.status == ExitStatus::code(0)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "send-keys failed: " << sent.err;
  }

  // The pane's rows, trailing blanks dropped.
  std::vector<std::string> pane_rows() const {
    std::vector<std::string> rows;
    std::istringstream in(tmux.pane_text());
    for (std::string line; std::getline(in, line);) rows.push_back(trimmed(line));
    return rows;
  }

  // Waits until the pane's row `row` (1-based; 0: the last row that is not
  // blank) reads `text`.
  ::testing::AssertionResult wait_for_row(std::size_t row, const std::string& text) const {
    const auto until = std::chrono::steady_clock::now() + kDefaultDeadline;
    while (std::chrono::steady_clock::now() < until) {
      std::vector<std::string> rows = pane_rows();
      while (!rows.empty() && rows.back().empty()) rows.pop_back();
      const std::size_t at = row == 0 ? rows.size() : row;
      if (at >= 1 && at <= rows.size() && rows[at - 1] == text) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ::testing::AssertionFailure()
           << "the pane's row " << row << " never read \"" << text << "\"; it shows:\n"
           << tmux.pane_text();
  }

  TmuxServer tmux{dir_.path()};
};

TEST_F(InsideTmux, KeypadEnterEndsALine) {
  start_in_tmux();
  if (HasFatalFailure()) return;

  ASSERT_TRUE(tmux.wait_for_pane(kMenuPrompt + "?"));
  EXPECT_EQ(tmux.run({"display-message", "-p", "-t", "tvg", "#{keypad_flag}"}).out, "1\n")
      << "the pane is in keypad transmit mode";
  ASSERT_EQ(tmux.run({"send-keys", "-t", "tvg", "1"}).status, ExitStatus::code(0));
  ASSERT_TRUE(tmux.wait_for_pane(kMenuPrompt + "? 1"));
  ASSERT_EQ(tmux.run({"send-keys", "-t", "tvg", "KPEnter"}).status, ExitStatus::code(0));
  EXPECT_TRUE(tmux.wait_for_pane("[-S-e-n-i-o-r--S-t-a-f-f-]")) << "keypad Enter did not end the line";
}

// The window made smaller during a question (as a split would): the pane
// shows the rows up to the question's, with what is typed; made large again
// it shows the whole console.
TEST_F(InsideTmux, AResizedWindowKeepsTheTypedAnswerInView) {
  start_in_tmux();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(tmux.wait_for_pane(kMenuPrompt + "?"));
  ASSERT_TRUE(keys({"2", "Enter"}));
  ASSERT_TRUE(tmux.wait_for_pane(kIntroPrompt + "?"));
  ASSERT_TRUE(keys({"Enter"}));
  for (std::size_t field = 0; field < 9; ++field) {
    ASSERT_TRUE(tmux.wait_for_pane(kQuestions[field].prompt + "?"));
    ASSERT_TRUE(keys({"N", "Enter"}));
  }
  const std::string& prompt = kQuestions[9].prompt;  // "Courier", on row 16
  ASSERT_TRUE(wait_for_row(0, prompt_row(prompt)));

  ASSERT_EQ(tmux.run({"resize-window", "-t", "tvg", "-x", "50", "-y", "10"}).status, ExitStatus::code(0));
  ASSERT_TRUE(keys({"Yes"}));
  ASSERT_TRUE(wait_for_row(0, prompt_row(prompt, "Yes")));
  const std::vector<std::string> rows = pane_rows();
  ASSERT_GE(rows.size(), 10u);
  EXPECT_EQ(rows[9], prompt_row(prompt, "Yes")) << "the question's row is the pane's last";
  EXPECT_EQ(rows[8], kPositionsLine.substr(0, 50)) << "console row 15, cut at the pane's width";

  ASSERT_EQ(tmux.run({"resize-window", "-t", "tvg", "-x", "80", "-y", "25"}).status, ExitStatus::code(0));
  EXPECT_TRUE(wait_for_row(16, prompt_row(prompt, "Yes")));
  EXPECT_TRUE(wait_for_row(1, kGeneralHeading));
  EXPECT_TRUE(wait_for_row(15, kPositionsLine));
}

// The terminal's suspend key under a real shell: the shell takes the
// terminal (its prompt below the question), fg gives it back to the
// program, which draws the question again; the answer then goes on.
TEST_F(InsideTmux, CtrlZStopsTheProgramAndFgResumesTheQuestion) {
  start_shell_in_tmux();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(keys({program_command(), "Enter"}));
  ASSERT_TRUE(tmux.wait_for_pane(kMenuPrompt + "?"));
  ASSERT_TRUE(keys({"2", "Enter"}));
  ASSERT_TRUE(tmux.wait_for_pane(kIntroPrompt + "?"));
  ASSERT_TRUE(keys({"Enter"}));
  const std::string& prompt = kQuestions[0].prompt;
  ASSERT_TRUE(wait_for_row(0, prompt_row(prompt)));
  ASSERT_TRUE(keys({"Ze"}));
  ASSERT_TRUE(wait_for_row(0, prompt_row(prompt, "Ze")));
  std::vector<std::string> rows = pane_rows();
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  const std::size_t question_row = rows.size();

  ASSERT_TRUE(keys({"C-z"}));
  ASSERT_TRUE(tmux.wait_for_pane("Stopped"));
  ASSERT_TRUE(wait_for_row(0, "$")) << "the shell's prompt";
  EXPECT_EQ(pane_rows()[question_row - 1], prompt_row(prompt, "Ze")) << "the shell wrote below the question";
  EXPECT_EQ(tmux.run({"display-message", "-p", "-t", "tvg", "#{keypad_flag}"}).out, "0\n")
      << "keypad local for the shell";

  ASSERT_TRUE(keys({"fg", "Enter"}));
  ASSERT_TRUE(wait_for_row(question_row, prompt_row(prompt, "Ze")));
  ASSERT_TRUE(wait_for_row(0, prompt_row(prompt, "Ze"))) << "the shell's lines are gone";
  EXPECT_EQ(tmux.run({"display-message", "-p", "-t", "tvg", "#{keypad_flag}"}).out, "1\n");
  ASSERT_TRUE(keys({"d", "Enter"}));
  std::vector<std::string> answers(19, "N");
  answers[0] = "Zed";
  for (std::size_t field = 1; field < kQuestions.size(); ++field) {
    ASSERT_TRUE(wait_for_row(0, prompt_row(kQuestions[field].prompt))) << "question " << field + 1;
    ASSERT_TRUE(keys({"N", "Enter"}));
  }
  ASSERT_TRUE(tmux.wait_for_pane(kClosingPrompt + "?"));
  EXPECT_TRUE(same_bytes(answer_file_record(answers), read_file(answer_file()).value_or("<no file>")));
  ASSERT_TRUE(keys({"Enter"}));
  EXPECT_TRUE(wait_for_row(0, "$")) << "the program ended, the shell's prompt on a line of its own";
}

}  // namespace
}  // namespace tvg::test
