// Serving applicants over SSH with the shipped sshd set-up: a private sshd on
// 127.0.0.1 runs packaging/sshd_config.tvg, and ssh clients in ptys apply
// through it at once, drop their connections, stay idle, and submit a batch
// without a pty. Skipped, saying why, where no sshd can be started.
#include <gtest/gtest.h>
#include <csignal>

#include <algorithm>
#include <thread>

#include "e2e/tvg_e2e.hpp"
#include "support/file_locks.hpp"
#include "support/private_sshd.hpp"

namespace tvg::test {
namespace {

constexpr Duration kSshDeadline{40000};

std::vector<std::string> answers_of(int n) {
  std::vector<std::string> answers(19, "");
  answers[0] = "Applicant " + std::to_string(n);
  answers[1] = "Real Name " + std::to_string(n);
  answers[5] = "The Tape Shed (555) 0100";
  answers[15] = std::to_string(100 * n);
  return answers;
}

// The file holds each record once, in any order, and nothing else.
::testing::AssertionResult holds_each_record_once(const std::string& file, std::vector<std::string> records) {
  std::size_t at = 0;
  while (!records.empty()) {
    auto next = std::find_if(records.begin(), records.end(), [&](const std::string& record) {
      return file.compare(at, record.size(), record) == 0;
    });
    if (next == records.end())
      return ::testing::AssertionFailure() << "no whole record at offset " << at << " of " << file.size()
                                           << "; " << records.size() << " missing";
    at += next->size();
    records.erase(next);
  }
  if (at != file.size())
    return ::testing::AssertionFailure() << file.size() - at << " bytes after the records";
  return ::testing::AssertionSuccess();
}

class Serving : public TvgTest {
 protected:
  // The shipped set-up with `program` as the forced command's program.
  void serve(const std::string& idle_minutes = "10", const std::string& program = TVG_BINARY) {
    std::string why_not;
    sshd_ = PrivateSshd::start(ServingSetup{dir_.path(), program, idle_minutes}, why_not);
    if (!sshd_) GTEST_SKIP() << "no private sshd: " << why_not;
  }

  std::unique_ptr<PtySession> connect() const { return start(sshd_->client({"-tt"})); }

  std::vector<pid_t> programs_left() const { return programs_running_in(dir_.path(), TVG_BINARY); }

  // The served programs end once their connections are gone.
  ::testing::AssertionResult no_program_left() const {
    if (wait_until([&] { return programs_left().empty(); }, kSshDeadline))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << programs_left().size() << " tvg processes still run in " << dir_.path();
  }

  void TearDown() override {
    for (const pid_t pid : programs_left()) kill(pid, SIGKILL);
  }

  std::string answer_file_bytes() const { return read_file(answer_file()).value_or(""); }

  std::unique_ptr<PrivateSshd> sshd_;
};

TEST_F(Serving, EightApplicantsAtOnceEachLeaveAWholeRecord) {
  serve();
  if (IsSkipped()) return;
  constexpr int kApplicants = 8;
  constexpr int kTogether = 3;  // these send their last answer at the same moment
  std::vector<std::unique_ptr<PtySession>> clients;
  std::vector<std::string> records;
  for (int n = 0; n < kApplicants; ++n) {
    clients.push_back(connect());
    records.push_back(answer_file_record(answers_of(n)));
  }
  for (auto& s : clients)
    ASSERT_TRUE(s->wait_for([&] { return at_prompt(*s, kMenuPrompt); }, "the menu", kSshDeadline));
  for (auto& s : clients) s->send(std::string("2") + key::enter);
  for (auto& s : clients) ASSERT_TRUE(wait_for_prompt(*s, kIntroPrompt));
  for (auto& s : clients) s->send(key::enter);
  for (auto& s : clients) ASSERT_TRUE(wait_for_prompt(*s, kQuestions[0].prompt));
  for (int q = 0; q < 19; ++q) {
    std::vector<ScreenSnapshot> before;
    for (int n = 0; n < kApplicants; ++n) {
      before.push_back(clients[n]->snapshot());
      const std::string typed = answers_of(n)[static_cast<std::size_t>(q)];
      clients[n]->send(q == 18 && n < kTogether ? typed : typed + key::enter);
    }
    if (q == 18) {
      for (int n = 0; n < kTogether; ++n) clients[n]->send(key::enter);
      break;
    }
    for (int n = 0; n < kApplicants; ++n) {
      PtySession& s = *clients[n];
      ASSERT_TRUE(s.wait_for_change(
          before[n], [&] { return at_prompt(s, kQuestions[q + 1].prompt); }, kQuestions[q + 1].prompt));
    }
  }
  for (auto& s : clients)
    ASSERT_TRUE(
        s->wait_for([&] { return at_prompt(*s, kClosingPrompt); }, "the closing prompt", kSshDeadline));
  EXPECT_TRUE(holds_each_record_once(answer_file_bytes(), records));
  for (auto& s : clients) s->send(key::enter);
  for (auto& s : clients) EXPECT_EQ(s->wait_for_exit(kSshDeadline), ExitStatus::code(0));
  EXPECT_TRUE(holds_each_record_once(answer_file_bytes(), records));
  EXPECT_TRUE(no_program_left());
}

// A dropped connection hangs the remote terminal up: before "Complete." the
// file is as it was, after it the record is there; no tvg process stays.
TEST_F(Serving, ADroppedConnectionLeavesTheFileWholeAndNoProcessBehind) {
  serve();
  if (IsSkipped()) return;
  const std::string earlier = answer_file_record(answers_of(0));
  write_file(answer_file(), earlier);
  auto questioned = connect();
  auto finished = connect();
  for (PtySession* s : {questioned.get(), finished.get()}) {
    ASSERT_TRUE(s->wait_for([&] { return at_prompt(*s, kMenuPrompt); }, "the menu", kSshDeadline));
    ASSERT_TRUE(answer(*s, "2", kIntroPrompt));
    ASSERT_TRUE(answer(*s, "", kQuestions[0].prompt));
  }
  const auto answers = answers_of(2);
  for (int q = 0; q < 5; ++q) ASSERT_TRUE(answer(*questioned, answers_of(1)[q], kQuestions[q + 1].prompt));
  for (int q = 0; q < 18; ++q) ASSERT_TRUE(answer(*finished, answers[q], kQuestions[q + 1].prompt));
  ASSERT_TRUE(answer(*finished, answers[18], kClosingPrompt));
  ASSERT_EQ(programs_left().size(), 2U);

  questioned->signal(SIGKILL);
  finished->signal(SIGKILL);
  EXPECT_EQ(questioned->wait_for_exit(), ExitStatus::signalled(SIGKILL));
  EXPECT_EQ(finished->wait_for_exit(), ExitStatus::signalled(SIGKILL));
  EXPECT_TRUE(no_program_left());
  EXPECT_TRUE(same_bytes(earlier + answer_file_record(answers), answer_file_bytes()));
}

TEST_F(Serving, AnIdleSessionIsEndedByTheIdleLimit) {
  serve("0.02");  // 1.2 s
  if (IsSkipped()) return;
  auto s = connect();
  ASSERT_TRUE(s->wait_for([&] { return at_prompt(*s, kMenuPrompt); }, "the menu", kSshDeadline));
  ASSERT_TRUE(s->wait_for_text("Session ended: no key came for too long."));
  EXPECT_EQ(s->wait_for_exit(), ExitStatus::code(124));
  EXPECT_FALSE(std::filesystem::exists(answer_file()));
  EXPECT_TRUE(no_program_left());
}

// ssh -T: no pty, so the program reads its answers as a stream; lines end
// in CR, and an answer with a comma is quoted.
TEST_F(Serving, ABatchWithoutAPtyLandsItsRecordWithStatusZero) {
  serve();
  if (IsSkipped()) return;
  auto answers = answers_of(3);
  answers[5] = "The Tape Shed, (555) 0100";
  std::string input = "2\r\r";
  for (const auto& a : answers) input += (a.find(',') != std::string::npos ? "\"" + a + "\"" : a) + "\r";
  input += "\r";
  StreamOptions options;
  options.program = sshd_->client({"-T"});
  options.input = input;
  options.deadline = kSshDeadline;
  const StreamResult result = run_stream(options);
  EXPECT_EQ(result.status, ExitStatus::code(0)) << result.err;
  EXPECT_TRUE(same_bytes(answer_file_record(answers), answer_file_bytes()));
  EXPECT_NE(result.out.find(utf8_to_cp437(kCompleteRow)), std::string::npos);
}

// ssh -tt with piped answers: they reach the remote pty before the program
// takes it over, and its start discards them; the idle limit ends the run
// that would otherwise wait at the menu for ever.
TEST_F(Serving, PipedAnswersThroughAPtyAreLostAndTheIdleLimitEndsTheWait) {
  serve("0.02");
  if (IsSkipped()) return;
  std::string input = "2\r\r";
  for (const auto& a : answers_of(4)) input += a + "\r";
  input += "\r";
  StreamOptions options;
  options.program = sshd_->client({"-tt"});
  options.input = input;
  options.deadline = kSshDeadline;
  const StreamResult result = run_stream(options);
  EXPECT_EQ(result.status, ExitStatus::code(124)) << result.err;
  EXPECT_NE(result.out.find("Session ended: no key came for too long."), std::string::npos) << result.out;
  EXPECT_EQ(answer_file_bytes(), "") << "no application came through";
  EXPECT_TRUE(no_program_left());
}

// The remote run plays its tune silently: neither ALSA's configuration, its
// plugins, a sound device nor a sound server is opened, and neither the
// sound library, a plugin nor a sound-server library is mapped.
TEST_F(Serving, ARemoteRunOpensNoSoundLibraryOrDevice) {
  serve();
  if (IsSkipped()) return;
  {
    auto s = connect();
    ASSERT_TRUE(s->wait_for([&] { return at_prompt(*s, kMenuPrompt); }, "the menu", kSshDeadline));
    const auto pids = programs_left();
    ASSERT_EQ(pids.size(), 1U);
    const std::string maps = read_file("/proc/" + std::to_string(pids[0]) + "/maps").value_or("");
    ASSERT_NE(maps.find("libc.so"), std::string::npos) << "the map was not read";
    EXPECT_EQ(maps.find("libasound.so"), std::string::npos) << maps;
    EXPECT_EQ(maps.find("libasound_module"), std::string::npos) << maps;
    EXPECT_EQ(maps.find("libpulse"), std::string::npos) << maps;
    s->send(std::string("3") + key::enter);
    EXPECT_EQ(s->wait_for_exit(kSshDeadline), ExitStatus::code(0));
  }
  sshd_.reset();
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no strace for the trace of the remote run";
  const auto trace = dir_ / "trace";
  // LeakSanitizer cannot run under ptrace: an address-sanitized build is
  // traced without it.
  serve("10", "/usr/bin/env ASAN_OPTIONS=detect_leaks=0 /usr/bin/strace -f -o " + trace.string() +
                  " -e trace=open,openat,connect " + TVG_BINARY);
  auto s = connect();
  ASSERT_TRUE(s->wait_for([&] { return at_prompt(*s, kMenuPrompt); }, "the menu", kSshDeadline));
  s->send(std::string("3") + key::enter);
  EXPECT_EQ(s->wait_for_exit(kSshDeadline), ExitStatus::code(0));
  const std::string calls = read_file(trace).value_or("");
  ASSERT_NE(calls.find("terminfo"), std::string::npos) << "the trace holds no run:\n" << calls;
  for (const char* sound :
       {"libasound.so", "/usr/share/alsa", "alsa-lib", "/dev/snd", "asound.conf", "pulse"})
    EXPECT_EQ(calls.find(sound), std::string::npos) << sound << " in\n" << calls;
}

}  // namespace
}  // namespace tvg::test
