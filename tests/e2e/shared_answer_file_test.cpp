// Several applicants in one directory at once, as a shared login that runs
// tvg serves them, in stream mode: every run's record whole, one after the
// other, after what the file held; a run waiting for another's lock ended
// at once by SIGTERM or SIGHUP; the record in the file before "Complete."
// shows, and kept by whatever ends the run at the closing prompt.
#include <gtest/gtest.h>
#include <csignal>

#include <chrono>
#include <memory>
#include <regex>

#include "e2e/records_check.hpp"
#include "e2e/tvg_e2e.hpp"
#include "support/file_locks.hpp"
#include "support/stream_session.hpp"

namespace tvg::test {
namespace {

using Clock = std::chrono::steady_clock;

// Standard output from "Creating file" on: the record is committed between
// these two rows.
const std::string kCreating = utf8_to_cp437(kCreatingRow) + "\r\n";
// The nineteen answers of applicant `n`: its number as the handle, the
// others empty (the shortest record, 514 bytes and more) or 40 characters
// each (over 1024 bytes: three write-outs).
std::vector<std::string> answers_of(int n, bool long_answers) {
  std::vector<std::string> answers(19, long_answers ? std::string(40, static_cast<char>('a' + n % 26)) : "");
  answers[0] = "Applicant " + std::to_string(n);
  return answers;
}

// The keys of the whole application but the closing prompt's line.
std::string typed_up_to_closing_prompt(const std::vector<std::string>& answers) {
  std::string in = "2\r\r";
  for (const auto& answer : answers) in += answer + "\r";
  return in;
}

class SharedAnswerFile : public TvgTest {
 protected:
  std::string answer_file_bytes() const { return read_file(answer_file()).value_or("<no file>"); }

  bool wait_for_waiters(int count) const {
    return wait_until([&] { return file_locks(answer_file()).waiting == count; }, kDefaultDeadline);
  }
};

struct ConcurrentCase {
  const char* what;
  int runs;
  bool long_answers;
  std::string earlier;  // empty: no file
  std::size_t kept;     // how much of it stays (the end marks are overwritten)
  bool start_behind_a_lock;
};

// Each run is held at its closing prompt until all are there: by then every
// record is in the file. Behind a lock, every run first waits at "Creating
// file" with the file untouched, and all burst at once when it goes.
TEST_F(SharedAnswerFile, RunsAtOnceEachAppendTheirWholeRecordAfterTheOthers) {
  const std::string record = answer_file_record(answers_of(99, false));
  const std::string padded = record + std::string(128 - record.size() % 128, '\x1A');
  const ConcurrentCase cases[] = {
      {"two of the shortest records, no file", 2, false, "", 0, false},
      {"four long records after 1A padding", 4, true, padded, record.size(), false},
      {"eight long records behind a lock", 8, true, record, record.size(), true},
      {"eight of the shortest records behind a lock, after 1A padding", 8, false, padded, record.size(),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(answer_file());
    if (!c.earlier.empty()) write_file(answer_file(), c.earlier);
    std::unique_ptr<HeldLock> lock;
    if (c.start_behind_a_lock) lock = std::make_unique<HeldLock>(answer_file());

    std::vector<std::unique_ptr<StreamSession>> runs;
    std::vector<std::string> records;
    for (int n = 0; n < c.runs; ++n) {
      const auto answers = answers_of(n, c.long_answers);
      records.push_back(answer_file_record(answers));
      EXPECT_GT(records.back().size(), c.long_answers ? 1024u : 512u);
      runs.push_back(std::make_unique<StreamSession>(program()));
      runs.back()->send(typed_up_to_closing_prompt(answers));
    }
    if (lock) {
      for (auto& run : runs) ASSERT_TRUE(run->wait_for_output(kCreating)) << run->out();
      ASSERT_TRUE(wait_for_waiters(c.runs));
      EXPECT_TRUE(same_bytes(c.earlier, answer_file_bytes())) << "nothing written while the lock is held";
      for (auto& run : runs) EXPECT_EQ(run->out().find(kAtClosingPrompt), std::string::npos);
      lock.reset();
    }
    for (auto& run : runs) ASSERT_TRUE(run->wait_for_output(kAtClosingPrompt)) << run->out();
    const std::string kept = c.earlier.substr(0, c.kept);
    EXPECT_TRUE(holds_each_record_once(answer_file_bytes(), kept, records));

    for (auto& run : runs) run->send("\r");
    for (auto& run : runs) EXPECT_EQ(run->wait_for_exit(), ExitStatus::code(0));
    EXPECT_TRUE(holds_each_record_once(answer_file_bytes(), kept, records));
  }
}

TEST_F(SharedAnswerFile, ARunWaitingForTheLockEndsAtOnceOnATerminationSignal) {
  const std::string others = answer_file_record(answers_of(1, true));
  for (const auto& [signo, status] : {std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
    SCOPED_TRACE(signo);
    write_file(answer_file(), others);
    HeldLock lock(answer_file());
    StreamSession run(program());
    run.send(typed_up_to_closing_prompt(answers_of(2, true)) + "\r");
    ASSERT_TRUE(run.wait_for_output(kCreating)) << run.out();
    ASSERT_TRUE(wait_for_waiters(1));
    const auto sent = Clock::now();
    run.signal(signo);
    EXPECT_EQ(run.wait_for_exit(), ExitStatus::code(status));
    EXPECT_LE(Clock::now() - sent, std::chrono::milliseconds(500));
    EXPECT_TRUE(run.out().ends_with(kCreating)) << run.out();
    EXPECT_TRUE(same_bytes(others, answer_file_bytes()));
  }
}

TEST_F(SharedAnswerFile, WhateverEndsTheRunAtTheClosingPromptKeepsTheRecord) {
  const std::string earlier = answer_file_record(answers_of(0, false)) + "\x1A\x1A";
  const std::string record = answer_file_record(answers_of(1, true));
  const std::pair<int, ExitStatus> endings[] = {
      {SIGKILL, ExitStatus::signalled(SIGKILL)}, {SIGQUIT, ExitStatus::signalled(SIGQUIT)},
      {SIGSEGV, ExitStatus::signalled(SIGSEGV)}, {SIGABRT, ExitStatus::signalled(SIGABRT)},
      {SIGTERM, ExitStatus::code(143)},          {SIGHUP, ExitStatus::code(129)},
  };
  for (const auto& [signo, status] : endings) {
    SCOPED_TRACE(signo);
    write_file(answer_file(), earlier);
    StreamSession run(program());
    run.send(typed_up_to_closing_prompt(answers_of(1, true)));
    ASSERT_TRUE(run.wait_for_output(kAtClosingPrompt)) << run.out();
    const std::string whole = earlier.substr(0, earlier.size() - 2) + record;
    EXPECT_TRUE(same_bytes(whole, answer_file_bytes())) << "committed before \"Complete.\"";
    run.signal(signo);
    EXPECT_EQ(run.wait_for_exit(), status);
    EXPECT_TRUE(same_bytes(whole, answer_file_bytes()));
  }
}

TEST_F(SharedAnswerFile, AScriptThatForgetsTheClosingLineGets62WithItsRecordStored) {
  const auto answers = answers_of(3, false);
  auto result = run(typed_up_to_closing_prompt(answers));
  EXPECT_EQ(result.status, ExitStatus::code(62));
  const std::size_t prompt = result.out.find(kAtClosingPrompt);
  ASSERT_NE(prompt, std::string::npos) << result.out;
  const std::string tail = result.out.substr(prompt + kAtClosingPrompt.size());
  EXPECT_TRUE(std::regex_match(tail, std::regex("\r\n" + report_pattern("Input past end of file") + "\r\n")))
      << tail;
  EXPECT_TRUE(same_bytes(answer_file_record(answers), answer_file_bytes()));
}

TEST_F(SharedAnswerFile, DiskFullAtTheCommitIsReportedInsteadOfComplete) {
  const std::string earlier = answer_file_record(answers_of(0, false));
  write_file(answer_file(), earlier);
  StreamOptions options;
  options.program = program();
  // Room for the first write-out, not for the commit's.
  options.program.file_size_limit = earlier.size() + 513;
  options.input = typed_up_to_closing_prompt(answers_of(1, false)) + "\r";
  auto result = run_stream(options);
  EXPECT_EQ(result.status, ExitStatus::code(61));
  const std::size_t creating = result.out.find(kCreating);
  ASSERT_NE(creating, std::string::npos) << result.out;
  const std::string tail = result.out.substr(creating + kCreating.size());
  EXPECT_TRUE(std::regex_match(tail, std::regex("\r\n" + report_pattern("Disk full") + "\r\n"))) << tail;
  EXPECT_EQ(report_location(tail), "1A2F:0F24") << "the commit's own location";
  EXPECT_TRUE(same_bytes(earlier, answer_file_bytes()));
}

}  // namespace
}  // namespace tvg::test
