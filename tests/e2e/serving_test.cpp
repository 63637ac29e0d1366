// Serving applicants over SSH with the shipped sshd set-up: a private sshd on
// 127.0.0.1 runs packaging/sshd_config.tvg, and ssh clients in ptys apply
// through it at once, drop their connections, stay idle, and submit a batch
// without a pty; two applicants' accounts share one directory, many clients
// connect at the same moment, and one opens no session. Skipped, saying why,
// where no sshd can be started.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <csignal>

#include <cerrno>
#include <map>
#include <thread>

#include "e2e/records_check.hpp"
#include "e2e/tvg_e2e.hpp"
#include "support/background_load.hpp"
#include "support/file_locks.hpp"
#include "support/private_sshd.hpp"
#include "support/stream_session.hpp"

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

// A batch's standard input: the menu's line, the introduction's, the
// answers (those with a comma quoted) and the closing prompt's, each ended
// with CR.
std::string batch_input(const std::vector<std::string>& answers) {
  std::string input = "2\r\r";
  for (const auto& a : answers) input += (a.find(',') != std::string::npos ? "\"" + a + "\"" : a) + "\r";
  return input + "\r";
}

// What `call` (0, or an errno) gives in a child process running as nobody,
// with nobody's group and no other: a local user outside the applicants'
// group.
template <class Call>
int as_outsider(Call call) {
  constexpr uid_t kNobody = 65534;
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(errno);
    _exit(call());
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Serving : public TvgTest {
 protected:
  // The shipped set-up with `program` as the forced command's program.
  void serve(const std::string& idle_minutes = "10", const std::string& program = TVG_BINARY) {
    ServingSetup setup;
    setup.directory = dir_.path();
    setup.program = program;
    setup.idle_minutes = idle_minutes;
    serve(setup);
  }

  void serve(const ServingSetup& setup) {
    std::string why_not;
    sshd_ = PrivateSshd::start(setup, why_not);
    if (!sshd_) GTEST_SKIP() << "no private sshd: " << why_not;
  }

  // One application sent by `user` (the tests' own account when empty)
  // through ssh -T.
  StreamResult apply_in_batch(const std::vector<std::string>& answers, const std::string& user = "") const {
    StreamOptions options;
    options.program = sshd_->client({"-T"}, user);
    options.input = batch_input(answers);
    options.deadline = kSshDeadline;
    return run_stream(options);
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
  run_as_background_load();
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
  EXPECT_TRUE(holds_each_record_once(answer_file_bytes(), "", records));
  for (auto& s : clients) s->send(key::enter);
  for (auto& s : clients) EXPECT_EQ(s->wait_for_exit(kSshDeadline), ExitStatus::code(0));
  EXPECT_TRUE(holds_each_record_once(answer_file_bytes(), "", records));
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
  const StreamResult result = apply_in_batch(answers);
  EXPECT_EQ(result.status, ExitStatus::code(0)) << result.err;
  EXPECT_TRUE(same_bytes(answer_file_record(answers), answer_file_bytes()));
  EXPECT_NE(result.out.find(utf8_to_cp437(kCompleteRow)), std::string::npos);
}

// Two accounts of the applicants' group, set up as the README says, apply one
// after the other into one directory: the first one's run makes TVG.APP 660
// with the directory's group, so that no local user outside the group can
// read the applicants' names and addresses, and the second one's run adds its
// application to that file.
TEST_F(Serving, TwoAccountsOfTheGroupShareAFileThatNoOneElseCanRead) {
  const auto directory = dir_ / "applications";
  std::string why_not;
  const auto accounts = ApplicantAccounts::make(2, directory, why_not);
  if (!accounts) GTEST_SKIP() << why_not;
  ASSERT_EQ(chmod(dir_.path().c_str(), 0711), 0);  // the accounts pass through to their directory
  if (as_outsider([] { return access(TVG_BINARY, X_OK) == 0 ? 0 : errno; }) != 0)
    GTEST_SKIP() << "other accounts cannot run " << TVG_BINARY;
  ServingSetup setup;
  setup.directory = directory;
  setup.program = TVG_BINARY;
  setup.other_users = accounts->names();
  serve(setup);
  if (IsSkipped()) return;
  const auto file = directory / "TVG.APP";

  const StreamResult first = apply_in_batch(answers_of(1), accounts->names()[0]);
  ASSERT_EQ(first.status, ExitStatus::code(0)) << first.err;
  struct stat made {};
  ASSERT_EQ(stat(file.c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0660U);
  EXPECT_EQ(made.st_gid, accounts->gid());
  EXPECT_EQ(as_outsider([&] { return ::open(file.c_str(), O_RDONLY | O_CLOEXEC) >= 0 ? 0 : errno; }), EACCES)
      << "a user outside the group reads " << file;

  const StreamResult second = apply_in_batch(answers_of(2), accounts->names()[1]);
  EXPECT_EQ(second.status, ExitStatus::code(0)) << second.err;
  EXPECT_TRUE(same_bytes(answer_file_record(answers_of(1)) + answer_file_record(answers_of(2)),
                         read_file(file).value_or("")));
}

// Applicants who connect at the same moment all get in: Debian's default
// MaxStartups, 10:30:100, refuses some of the connections that are still
// logging in once more than 10 are. Each run ends at the menu, its input
// ended, with 62.
TEST_F(Serving, SixtyFourApplicantsConnectingAtOnceAllGetIn) {
  run_as_background_load();
  serve();
  if (IsSkipped()) return;
  std::vector<std::unique_ptr<StreamSession>> clients;
  for (int n = 0; n < 64; ++n) clients.push_back(std::make_unique<StreamSession>(sshd_->client({"-T"})));
  for (auto& c : clients) c->close_input();
  std::map<std::string, int> ends;
  for (auto& c : clients) {
    std::ostringstream status;
    status << c->wait_for_exit(kSshDeadline);
    ++ends[status.str()];
  }
  std::ostringstream expected;
  expected << ExitStatus::code(62);
  EXPECT_EQ(ends, (std::map<std::string, int>{{expected.str(), 64}}));
  EXPECT_TRUE(no_program_left());
}

// A connection that opens no session (ssh -N) runs no program and is closed
// after the set-up's UnusedConnectionTimeout instead of being held for ever:
// 30 s as shipped, shortened here to 2 s so as not to wait them out.
TEST_F(Serving, AConnectionThatOpensNoSessionIsClosed) {
  EXPECT_EQ(shipped_unused_connection_seconds(), 30);
  ServingSetup setup;
  setup.directory = dir_.path();
  setup.program = TVG_BINARY;
  setup.unused_connection_seconds = 2;
  serve(setup);
  if (IsSkipped()) return;
  const auto opened = std::chrono::steady_clock::now();
  StreamSession held(sshd_->client({"-N"}));
  EXPECT_EQ(held.wait_for_exit(Duration{60000}), ExitStatus::code(255));
  EXPECT_GE(std::chrono::steady_clock::now() - opened, std::chrono::seconds(2)) << "held for the timeout";
  EXPECT_NE(sshd_->log().find("terminating inactive connection"), std::string::npos) << sshd_->log();
  EXPECT_TRUE(programs_left().empty());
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
