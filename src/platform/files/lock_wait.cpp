// A helper process forked for the wait sleeps in flock() on the inherited
// descriptor (the same open file, so the lock it gets is the caller's) and
// writes the result to a pipe; the caller sleeps in the signal hub's wait
// on that pipe (signals.cpp), and kills the helper when the run is to end.
// A process, unlike a thread, can be stopped in the middle of its flock().
#include "platform/files/lock_wait.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "base/errors.hpp"
#include "platform/host/signals.hpp"

namespace tvg {
namespace {

// In the helper, with async-signal-safe calls only (the caller may have
// other threads). It takes no signal but SIGKILL, and dies with the caller.
[[noreturn]] void wait_in_helper(int fd, int report, pid_t caller) {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, nullptr);
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != caller) _exit(1);
  const int error = flock(fd, LOCK_EX) == 0 ? 0 : errno;
  _exit(write(report, &error, sizeof error) == sizeof error ? 0 : 1);
}

// Ends the helper wherever it is; a lock it got meanwhile is let go.
void end_helper(pid_t helper, int fd) {
  kill(helper, SIGKILL);
  waitpid(helper, nullptr, 0);
  flock(fd, LOCK_UN);
}

}  // namespace

int wait_for_lock(int fd, SignalHub& signals) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  const pid_t caller = getpid();
  const pid_t helper = fork();
  if (helper == 0) wait_in_helper(fd, report[1], caller);
  const int fork_error = errno;
  close(report[1]);
  if (helper == -1) {
    close(report[0]);
    return fork_error;
  }

  for (;;) {
    if (signals.pending_termination() != 0) {
      end_helper(helper, fd);
      close(report[0]);
      signals.throw_if_terminating();
    }
    if (signals.wait_until(report[0], kNoDeadline) != WaitEnd::woken) break;
  }
  // The helper has written its result, or gone without one (the end of the pipe).
  int error = 0;
  const ssize_t got = read(report[0], &error, sizeof error);
  close(report[0]);
  waitpid(helper, nullptr, 0);
  if (got == sizeof error) return error;
  // Killed by someone else before it could tell: no lock either way.
  flock(fd, LOCK_UN);
  return ENOLCK;
}

}  // namespace tvg
