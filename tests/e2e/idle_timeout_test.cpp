// --idle-timeout on a local terminal and in stream mode: the run waiting for
// a key too long ends as a hang-up does (file untouched before "Complete.",
// the record kept after it), says so in one line, gives the terminal back
// and exits 124; keys that keep coming keep it going.
#include <gtest/gtest.h>

#include <thread>

#include "e2e/tvg_e2e.hpp"
#include "support/stream_session.hpp"

namespace tvg::test {
namespace {

const std::string kIdleEnd = "Session ended: no key came for too long.";

class IdleTimeout : public TvgTest {
 protected:
  std::unique_ptr<PtySession> start_idle(const std::string& minutes) const {
    return start(program_with({"-q", "--idle-timeout=" + minutes}));
  }

  // The idle end's line stands on the row below the prompt's, the run exits
  // 124 and the terminal is as it was.
  static void ends_for_inactivity(PtySession& s, const std::string& prompt_row_start) {
    ASSERT_TRUE(s.wait_for_text(kIdleEnd));
    EXPECT_EQ(s.wait_for_exit(), ExitStatus::code(124));
    int row = s.rows();
    while (row > 1 && !s.row_text(row).starts_with(prompt_row_start)) --row;
    EXPECT_EQ(s.row_text(row + 1), kIdleEnd) << s.dump();
    EXPECT_TRUE(attributes_as_before(s));
    EXPECT_TRUE(s.cursor_visible());
  }
};

TEST_F(IdleTimeout, AtTheMenuTheRunEndsWithItsLineAndStatus124) {
  auto s = start_idle("0.02");
  ASSERT_TRUE(wait_for_menu(*s));
  ends_for_inactivity(*s, kMenuPrompt + "?");
  EXPECT_FALSE(std::filesystem::exists(answer_file()));
}

TEST_F(IdleTimeout, MidQuestionnaireTheFileIsUntouchedAndAtTheClosingPromptTheRecordKept) {
  const std::string earlier = answer_file_record(std::vector<std::string>(19, "earlier"));
  write_file(answer_file(), earlier);
  {
    auto s = start_idle("0.03");
    ASSERT_TRUE(wait_for_menu(*s));
    ASSERT_TRUE(answer(*s, "2", kIntroPrompt));
    ASSERT_TRUE(answer(*s, "", kQuestions[0].prompt));
    ASSERT_TRUE(answer(*s, "Idler", kQuestions[1].prompt));
    s->send("half typed");
    ASSERT_TRUE(s->wait_for_text(kQuestions[1].prompt + "? half typed"));
    ends_for_inactivity(*s, kQuestions[1].prompt + "? half typed");
    EXPECT_TRUE(same_bytes(earlier, read_file(answer_file()).value_or("")));
  }
  std::vector<std::string> answers(19, "");
  answers[0] = "Finisher";
  auto s = start_idle("0.03");
  ASSERT_TRUE(wait_for_menu(*s));
  ASSERT_TRUE(answer(*s, "2", kIntroPrompt));
  ASSERT_TRUE(answer(*s, "", kQuestions[0].prompt));
  for (std::size_t q = 0; q + 1 < answers.size(); ++q)
    ASSERT_TRUE(answer(*s, answers[q], kQuestions[q + 1].prompt));
  ASSERT_TRUE(answer(*s, answers[18], kClosingPrompt));
  ends_for_inactivity(*s, kClosingPrompt + "?");
  EXPECT_TRUE(same_bytes(earlier + answer_file_record(answers), read_file(answer_file()).value_or("")));
}

// Keys 0.5 s apart for 5 s, well past the 3 s limit, keep the run going.
TEST_F(IdleTimeout, EveryKeyStartsTheLimitAgain) {
  auto s = start_idle("0.05");  // 3 s
  ASSERT_TRUE(wait_for_menu(*s));
  const auto started = std::chrono::steady_clock::now();
  std::string typed;
  while (std::chrono::steady_clock::now() - started < std::chrono::seconds(5)) {
    s->send("1");
    typed += "1";
    ASSERT_TRUE(s->wait_for_text(kMenuPrompt + "? " + typed));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  EXPECT_FALSE(s->exit_status().has_value()) << "ended although keys kept coming";
  ends_for_inactivity(*s, kMenuPrompt + "?");
}

// Redirected input that stays open and brings nothing: the same end.
TEST_F(IdleTimeout, InStreamModeAQuietInputEndsTheSameWay) {
  StreamSession run(program_with({"-q", "--idle-timeout=0.02"}));
  run.send("2\r\rStreamer\r");
  const std::string line = "\r\n" + kIdleEnd + "\r\n";
  ASSERT_TRUE(run.wait_for_output(line)) << run.out();
  EXPECT_EQ(run.wait_for_exit(), ExitStatus::code(124));
  EXPECT_TRUE(run.out().ends_with(utf8_to_cp437(kQuestions[1].prompt) + "? " + line)) << run.out();
  EXPECT_EQ(read_file(answer_file()), "") << "the questionnaire's open made it, empty";
}

}  // namespace
}  // namespace tvg::test
