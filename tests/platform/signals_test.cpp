// The signal hub: a termination or a notify ends the tune's wait, flags are
// taken once, SIGPIPE is ignored, SIGTSTP gives the terminal back and SIGCONT
// takes it again, and a fatal signal gives it back before the process dies.
#include "platform/host/signals.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "base/errors.hpp"
#include "platform/pty_support.hpp"
#include "platform/terminal/terminal.hpp"

namespace tvg {
namespace {

using testing::Pty;

// The tune's waits (SignalHub as their wait port) block in poll; only the
// hub's pipe or its event can end them.
TEST(SignalHub, TerminationEndsTheTuneWait) {
  SignalHub signals;
  std::atomic<bool> woke{false};
  std::atomic<bool> unstuck{false};
  std::atomic<pid_t> waiter_tid{0};
  std::thread waiter([&] {
    // The handler runs on another thread: only the pipe can end this wait.
    testing::SignalsBlockedHere blocked({SIGTERM});
    waiter_tid = testing::current_thread_id();
    signals.wait();
    woke = true;
  });
  while (waiter_tid.load() == 0) std::this_thread::yield();
  {
    testing::WhenWaiting sender(
        waiter_tid.load(), [] { kill(getpid(), SIGTERM); },
        [&] {
          unstuck = true;
          signals.notify();
        });
    waiter.join();
  }
  EXPECT_TRUE(woke.load());
  EXPECT_FALSE(unstuck.load()) << "the test had to wake the wait";
  EXPECT_EQ(signals.pending_termination(), SIGTERM);
  try {
    signals.throw_if_terminating();
    ADD_FAILURE() << "no TerminationSignal";
  } catch (const TerminationSignal& t) {
    EXPECT_EQ(t.signo, SIGTERM);
  }
  EXPECT_EQ(signals.pending_termination(), 0) << "taken by the throw";
  EXPECT_NO_THROW(signals.throw_if_terminating());
}

TEST(SignalHub, ANotifyIsNeverLostAndEachWaitTakesItsOwn) {
  SignalHub signals;
  std::atomic<bool> first_returned{false};
  std::atomic<bool> second_returned{false};
  std::atomic<bool> blocked_in_the_second{false};
  std::atomic<bool> unstuck{false};
  std::atomic<pid_t> waiter_tid{0};
  std::thread waiter([&] {
    waiter_tid = testing::current_thread_id();
    signals.notify();  // before the wait: it returns at once
    signals.wait();
    first_returned = true;
    signals.wait();  // the first took the notify: this one blocks
    second_returned = true;
  });
  while (waiter_tid.load() == 0) std::this_thread::yield();
  {
    testing::WhenWaiting notifier(
        waiter_tid.load(),
        [&] {
          blocked_in_the_second = first_returned.load() && !second_returned.load();
          signals.notify();
        },
        [&] {
          unstuck = true;
          signals.notify();
        });
    waiter.join();
  }
  EXPECT_TRUE(blocked_in_the_second.load())
      << "the first wait blocked (a notify made before it was lost), or the second did not (not drained)";
  EXPECT_TRUE(second_returned.load());
  EXPECT_FALSE(unstuck.load()) << "the second wait missed the notify";
}

TEST(SignalHub, FlagsAreTakenOnceAndOnlyOneHubAtATime) {
  SignalHub signals;
  EXPECT_THROW(SignalHub second, std::logic_error);
  kill(getpid(), SIGINT);
  kill(getpid(), SIGWINCH);
  EXPECT_TRUE(signals.interrupt_pending());
  EXPECT_TRUE(signals.take_interrupt());
  EXPECT_FALSE(signals.take_interrupt());
  EXPECT_TRUE(signals.take_resize());
  EXPECT_FALSE(signals.take_resize());
  EXPECT_EQ(signals.wait_until(-1, kAtOnce), WaitEnd::woken) << "each signal wakes the wait";
  EXPECT_EQ(signals.wait_until(-1, kAtOnce), WaitEnd::deadline) << "the wait that saw them emptied the pipe";
  EXPECT_EQ(signals.pending_termination(), 0) << "SIGINT and SIGWINCH are no termination";
}

TEST(SignalHub, BrokenPipeIsAnErrorNotDeath) {
  SignalHub signals;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  errno = 0;
  EXPECT_EQ(write(fds[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(fds[1]);
}

// Child processes report through their exit status.
int exit_status_of(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

TEST(SignalHub, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  Pty pty;
  const termios before = testing::distinctive_cooked(pty.slave);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);  // a group of its own, not orphaned: SIGTSTP stops it
    SignalHub signals;
    PosixTerminal terminal({pty.slave, pty.slave, "tmux", "UTF-8"});
    kill(getpid(), SIGTSTP);  // returns once continued
    const termios now = testing::attributes_of(pty.slave);
    const bool raw_again = (now.c_lflag & (ICANON | ECHO)) == 0;
    _exit(raw_again && signals.take_resize() ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(testing::same_attributes(testing::attributes_of(pty.slave), before)) << "while stopped";
  const std::string restore = restore_bytes(terminal_profile("tmux", false), std::nullopt);
  EXPECT_EQ(pty.read_until_ends_with(restore),
            opening_bytes(terminal_profile("tmux", false), false, true) + restore);
  kill(child, SIGCONT);
  EXPECT_EQ(exit_status_of(child), 0) << "2: not raw again or no resize given";
}

struct Death {
  std::string how;  // the helper's arguments
  int signo;
};

// Every catchable signal whose default action ends the process, but the
// three that end the run through its waits (HUP, TERM, INT).
std::vector<Death> deaths() {
  std::vector<Death> all = {{"segv", SIGSEGV},
                            {"abort", SIGABRT},
                            {"fpe", SIGFPE},
                            {"worker-segv", SIGSEGV},
                            {"worker-abort", SIGABRT}};
  for (int signo : {SIGQUIT, SIGILL, SIGBUS, SIGTRAP, SIGSYS, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                    SIGXCPU, SIGPWR, SIGSTKFLT, SIGIO, SIGRTMIN, SIGRTMIN + 7, SIGRTMAX}) {
    all.push_back({"signal " + std::to_string(signo), signo});
  }
  return all;
}

// The test-only program sets the terminal up on its standard descriptors,
// reads one key, and dies in the way it is told: a fault on the main thread
// or on a worker, or a signal sent to the process while a worker runs.
TEST(SignalHub, FatalSignalGivesTheTerminalBackFirst) {
  for (const auto& [how, signo] : deaths()) {
    SCOPED_TRACE(how);
    Pty pty;
    const termios before = testing::distinctive_cooked(pty.slave);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      for (int fd = 0; fd <= 2; ++fd) dup2(pty.slave, fd);
      // NOLINTNEXTLINE(concurrency-mt-unsafe): the forked child of a test that runs no other thread
      setenv("TERM", "xterm-256color", 1);
      unsetenv("NO_COLOR");  // NOLINT(concurrency-mt-unsafe): as above
      const std::string helper = std::string(TVG_TEST_HELPERS) + "/helpers/tvg_crash_helper";
      const std::string action = how.substr(0, how.find(' '));
      const std::string number = how.find(' ') == std::string::npos ? "" : how.substr(how.find(' ') + 1);
      if (number.empty()) {
        execl(helper.c_str(), helper.c_str(), action.c_str(), static_cast<char*>(nullptr));
      } else {
        execl(helper.c_str(), helper.c_str(), action.c_str(), number.c_str(), static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    const TerminalProfile profile = terminal_profile("xterm-256color", false);
    const std::string query = "\x1bP$q q\x1b\\";
    ASSERT_EQ(pty.read_until_ends_with(query), opening_bytes(profile, true, true))
        << how << ": the helper did not start";
    pty.type("\x1bP1$r3 q\x1b\\k");  // the terminal's answer, then a key
    EXPECT_EQ(exit_status_of(child), 1000 + signo) << how;
    const std::string restore = restore_bytes(profile, 3);  // keypad local included
    EXPECT_EQ(pty.read_until_ends_with(restore), "crashing\r\n" + restore) << how;
    EXPECT_TRUE(testing::same_attributes(testing::attributes_of(pty.slave), before)) << how;
  }
}

}  // namespace
}  // namespace tvg
