// Bursts on real files: the lock held from the first write-out to the commit
// and never before, the append position found afresh under it, what the
// commit keeps and what a failed one undoes, a wait for the lock ended by a
// termination signal, and a crash inside the burst undone by the fatal
// signals' handler.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/errors.hpp"
#include "files/channels.hpp"
#include "files/failing_file_system.hpp"
#include "files/file_fixture.hpp"
#include "platform/host/worker_thread.hpp"
#include "support/drive_c.hpp"
#include "support/file_channels_probe.hpp"
#include "support/file_locks.hpp"
#include "support/temp_dir.hpp"

namespace tvg {
namespace {

using test::Call;
using test::error_of;
using test::FailingFileSystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// An earlier application padded with end marks to a whole 128-byte block,
// as older programs left it.
std::string padded_earlier() {
  std::string earlier(300, 'e');
  earlier += std::string(384 - earlier.size(), '\x1A');
  return earlier;
}

// Whether another open of the file could take its lock now.
bool lock_is_free(const std::string& path) {
  const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (other == -1) return false;
  const bool free = ::flock(other, LOCK_EX | LOCK_NB) == 0;
  ::close(other);
  return free;
}

TEST(Burst, HoldsTheLockFromTheFirstWriteOutToTheCommitOnly) {
  TempDir dir;
  const std::string path = dir / "TVG.APP";
  test::DriveC drive(dir.path());
  FileChannels channels(drive.files);
  channels.open_for_append("TVG.APP", 1, -1);
  channels.print_line_to(1, std::string(98, 'a'));
  EXPECT_TRUE(lock_is_free(path)) << "nothing written yet";
  channels.print_line_to(1, std::string(598, 'b'));
  EXPECT_FALSE(lock_is_free(path)) << "a write-out happened";
  channels.commit(1);
  EXPECT_TRUE(lock_is_free(path)) << "committed";
  const std::string record = std::string(98, 'a') + "\r\n" + std::string(598, 'b') + "\r\n";
  EXPECT_EQ(read_file(path), record);
  channels.close_all_files();
  EXPECT_EQ(read_file(path), record);
}

struct OverlapCase {
  const char* what;
  std::optional<std::string> before;  // nothing: the file is absent
  std::string kept;                   // what stays of it before the new records
};

// Two runs open the file before either writes: the second still lands after
// the first, whatever the file held.
TEST(Burst, FindsTheAppendPositionAfreshSoOverlappingRunsAppendOneAfterTheOther) {
  const OverlapCase cases[] = {
      {"absent file", std::nullopt, ""},
      {"plain earlier bytes", "OLD", "OLD"},
      {"earlier record padded with end marks", padded_earlier(), std::string(300, 'e')},
      {"end mark followed by old bytes", "OLD\x1A" + std::string(20, 't'), "OLD"},
  };
  const std::string first(598, 'f');  // two write-outs
  const std::string second(98, 's');  // one, at the commit
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.before) write_file(dir / "TVG.APP", *c.before);
    test::DriveC drive(dir.path());
    FileChannels one(drive.files);
    FileChannels two(drive.files);
    one.open_for_append("TVG.APP", 1, -1);
    two.open_for_append("TVG.APP", 1, -1);
    one.print_line_to(1, first);
    one.commit(1);
    two.print_line_to(1, second);
    two.close_all_files();
    one.close_all_files();
    const std::string after = c.kept + first + "\r\n";
    EXPECT_EQ(read_file(dir / "TVG.APP"), after + second + "\r\n");
  }
}

TEST(Burst, WhatIsCommittedStaysWhateverFollows) {
  TempDir dir;
  const std::string before = "OLD\x1A" + std::string(20, 't');
  write_file(dir / "TVG.APP", before);
  const std::string record = "OLD" + std::string(598, 'r') + "\r\n";
  {
    // A second burst that fails, then the end without a close: only the
    // second burst is undone.
    test::DriveC drive(dir.path());
    FailingFileSystem file_system(drive.files, {{Call::write, ENOSPC, 3}});
    FileChannels channels(file_system);
    channels.open_for_append("TVG.APP", 1, -1);
    channels.print_line_to(1, std::string(598, 'r'));
    channels.commit(1);
    EXPECT_EQ(error_of([&] { channels.print_line_to(1, std::string(598, 'x')); }), 61);
    EXPECT_EQ(read_file(dir / "TVG.APP"), record);
  }
  EXPECT_EQ(read_file(dir / "TVG.APP"), record);
  {
    // The close after a commit has nothing to write: a write would fail.
    test::DriveC drive(dir.path());
    FailingFileSystem file_system(drive.files, {{Call::write, ENOSPC, 2}});
    FileChannels channels(file_system);
    channels.open_for_append("TVG.APP", 1, -1);
    channels.print_line_to(1, "next");
    channels.commit(1);
    EXPECT_NO_THROW(channels.close_all_files());
  }
  EXPECT_EQ(read_file(dir / "TVG.APP"), record + "next\r\n");
}

struct CommitFailure {
  const char* what;
  test::Injection injection;
  int expected;
  bool open_after;
  std::size_t line_length = 598;  // two write-outs; 98: one, at the commit
};

TEST(Burst, AFailedCommitUndoesTheBurst) {
  const CommitFailure cases[] = {
      {"disk full at the sync", {Call::sync, ENOSPC}, 61, false},
      {"write fault at the sync", {Call::sync, EIO}, 25, true},
      {"disk full at the last write-out", {Call::write, ENOSPC, 2}, 61, false},
      {"no lock to be had", {Call::lock, ENOLCK}, 75, true, 98},
  };
  const std::string before = padded_earlier();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / "TVG.APP", before);
    test::DriveC drive(dir.path());
    FailingFileSystem file_system(drive.files, {c.injection});
    FileChannels channels(file_system);
    channels.open_for_append("TVG.APP", 1, -1);
    channels.print_line_to(1, std::string(c.line_length, 'n'));
    EXPECT_EQ(error_of([&] { channels.commit(1); }), c.expected);
    EXPECT_EQ(test::is_open(channels, 1), c.open_after);
    EXPECT_TRUE(lock_is_free(dir / "TVG.APP"));
    EXPECT_NO_THROW(channels.close_all_files());
    EXPECT_EQ(read_file(dir / "TVG.APP"), before);
  }
}

TEST(LockWait, ATerminationSignalEndsTheWaitAndLeavesTheFileUntouched) {
  for (int signo : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signo);
    TempDir dir;
    const std::string path = dir / "TVG.APP";
    const std::string before = padded_earlier();
    write_file(path, before);
    test::DriveC drive(dir.path());
    FileChannels channels(drive.files);
    channels.open_for_append("TVG.APP", 1, -1);

    std::optional<test::HeldLock> holder(std::in_place, path);
    std::thread sender([&] {
      if (test::wait_until([&] { return test::file_locks(path).waiting == 1; })) ::kill(::getpid(), signo);
    });
    int ended_by = 0;
    try {
      channels.print_line_to(1, std::string(598, 'n'));
    } catch (const TerminationSignal& signal) {
      ended_by = signal.signo;
    }
    sender.join();
    EXPECT_EQ(ended_by, signo);
    EXPECT_FALSE(test::is_open(channels, 1));
    EXPECT_EQ(read_file(path), before);

    // Nothing of the wait is left behind: once the holder lets go, no lock
    // is held or waited for.
    holder.reset();
    EXPECT_TRUE(test::wait_until([&] {
      const auto entries = test::file_locks(path);
      return entries.held == 0 && entries.waiting == 0;
    }));
    EXPECT_EQ(read_file(path), before);
  }
}

struct CrashCase {
  std::optional<std::string> before;
  std::size_t line_length;
};

// In a child with the real handlers: a fatal signal at the burst's last
// write-out (the file already holds its earlier ones) leaves the file as it
// was at the open; one after the commit leaves the record. Every catchable
// signal whose default action ends the process but HUP, TERM and INT (which
// end the run through its waits); the faults also on a worker thread.
TEST(CrashInBurst, AFatalSignalUndoesTheBurstAndOneAfterTheCommitKeepsIt) {
  const CrashCase files[] = {
      {std::nullopt, 598},
      {"OLD", 598},
      {padded_earlier(), 598},
      {padded_earlier(), 98},  // one write-out only, over the end marks
  };
  const std::pair<int, bool> deaths[] = {
      {SIGSEGV, false},   {SIGBUS, false},    {SIGABRT, false},  {SIGFPE, false},       {SIGILL, false},
      {SIGQUIT, false},   {SIGTRAP, false},   {SIGSYS, false},   {SIGUSR1, false},      {SIGUSR2, false},
      {SIGALRM, false},   {SIGVTALRM, false}, {SIGPROF, false},  {SIGXCPU, false},      {SIGPWR, false},
      {SIGSTKFLT, false}, {SIGIO, false},     {SIGRTMIN, false}, {SIGRTMIN + 3, false}, {SIGRTMAX, false},
      {SIGSEGV, true},    {SIGBUS, true},     {SIGILL, true},    {SIGFPE, true},
  };
  for (const auto& death : deaths) {
    const int signo = death.first;
    const bool on_worker = death.second;
    for (const auto& file : files) {
      for (bool after_commit : {false, true}) {
        SCOPED_TRACE(::testing::Message()
                     << "signal " << signo << (on_worker ? " on a worker" : "") << ", file of "
                     << file.before.value_or("").size() << " bytes, line of " << file.line_length
                     << (after_commit ? ", after the commit" : ""));
        TempDir dir;
        if (const std::optional<std::string>& before = file.before) write_file(dir / "TVG.APP", *before);
        const int last_write = file.line_length + 2 > 512 ? 2 : 1;
        const int status = test::run_in_child([&] {
          ::prctl(PR_SET_DUMPABLE, 0);  // no core file
          test::DriveC drive(dir.path());
          std::vector<test::Injection> injections;
          if (!after_commit)
            injections.push_back({.call = Call::write,
                                  .error = 0,
                                  .occurrence = last_write,
                                  .signal = signo,
                                  .on_worker = on_worker});
          FailingFileSystem file_system(drive.files, injections);
          FileChannels channels(file_system);
          channels.open_for_append("TVG.APP", 1, -1);
          channels.print_line_to(1, std::string(file.line_length, 'n'));
          channels.commit(1);
          if (after_commit && on_worker) start_worker_thread([signo] { (void)std::raise(signo); }).join();
          if (after_commit) (void)std::raise(signo);
          return 0;
        });
        EXPECT_EQ(status, test::kChildKilled + signo);
        std::string expected = file.before.value_or("");
        if (after_commit) {
          expected.resize(std::min(expected.find('\x1A'), expected.size()));  // the end marks are overwritten
          expected += std::string(file.line_length, 'n') + "\r\n";
        }
        EXPECT_EQ(read_file(dir / "TVG.APP"), expected);
      }
    }
  }
}

}  // namespace
}  // namespace tvg
