// The signal hub: flags in lock-free atomics, a non-blocking self-pipe, and
// the handlers that touch only those, the terminal's restore record
// (terminal_restore.cpp), the speaker's (speaker_record.cpp) and the answer
// file's undo (crash_undo.cpp), and the one wait of the main flow: a poll
// of the pipe and a descriptor (the keyboard's input, the lock helper's
// report), and in the tune's waits of the event the audio thread writes. The
// handlers run on the main thread, where those records are written: the
// other threads block the asynchronous signals, and hand their own faults
// over.
#include "platform/host/signals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "base/errors.hpp"
#include "platform/host/crash_undo.hpp"
#include "platform/host/speaker_record.hpp"
#include "platform/host/terminal_restore.hpp"

namespace tvg {

namespace {

std::atomic<int> wake_write_fd{-1};
std::atomic<int> termination{0};
std::atomic<bool> interrupt{false};
std::atomic<bool> resize{false};
std::atomic<bool> resumed_after_stop{true};  // no stop of ours is under way
std::atomic<bool> hub_installed{false};
// The thread that handles signals: the one that made the hub.
std::atomic<pid_t> main_thread{0};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

struct Disposition {
  int signo;
  enum Kind { recorded, stop, fatal, ignored } kind;
};

// Every signal that can be caught and whose default action ends the
// process is here: HUP, TERM and INT end the run through the main flow's
// waits; every other one is fatal. The real-time signals, fatal too, are
// added when the handlers are installed (their numbers are known only then).
constexpr Disposition dispositions[] = {
    {SIGHUP, Disposition::recorded},   {SIGTERM, Disposition::recorded}, {SIGINT, Disposition::recorded},
    {SIGWINCH, Disposition::recorded}, {SIGCONT, Disposition::recorded}, {SIGTSTP, Disposition::stop},
    {SIGPIPE, Disposition::ignored},   {SIGXFSZ, Disposition::ignored},  {SIGSEGV, Disposition::fatal},
    {SIGBUS, Disposition::fatal},      {SIGFPE, Disposition::fatal},     {SIGILL, Disposition::fatal},
    {SIGABRT, Disposition::fatal},     {SIGQUIT, Disposition::fatal},    {SIGTRAP, Disposition::fatal},
    {SIGSYS, Disposition::fatal},      {SIGUSR1, Disposition::fatal},    {SIGUSR2, Disposition::fatal},
    {SIGALRM, Disposition::fatal},     {SIGVTALRM, Disposition::fatal},  {SIGPROF, Disposition::fatal},
    {SIGXCPU, Disposition::fatal},     {SIGPWR, Disposition::fatal},     {SIGSTKFLT, Disposition::fatal},
    {SIGIO, Disposition::fatal},  // SIGPOLL is the same signal
};

// What each signal had before the hub, by number.
struct sigaction previous[NSIG];
bool installed[NSIG];
stack_t previous_stack{};
// Room for the fatal handlers when the fault is a stack overflow.
alignas(16) char fault_stack[64 * 1024];

void wake_main_flow() noexcept {
  const int fd = wake_write_fd.load();
  if (fd < 0) return;
  const char byte = 0;
  // A full pipe already wakes the main flow: the lost byte does not matter.
  [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
}

// Back from a stop: raw mode again, the tone under way sounds again, and a
// resize, for the screen that the shell has written over.
void take_back_after_stop() noexcept {
  terminal_restore::take_back_from_handler();
  speaker_record::resume_from_handler();
  resize.store(true);
}

void on_recorded_signal(int signo) {
  const int saved_errno = errno;
  switch (signo) {
    case SIGHUP:
    case SIGTERM: {
      int none = 0;
      termination.compare_exchange_strong(none, signo);
      break;
    }
    case SIGINT: interrupt.store(true); break;
    case SIGCONT:  // back from a stop, ours or anyone's
      take_back_after_stop();
      resumed_after_stop.store(true);
      break;
    default: resize.store(true); break;  // SIGWINCH
  }
  wake_main_flow();
  errno = saved_errno;
}

struct sigaction action_for(Disposition::Kind kind);

void on_stop_signal(int) {
  const int saved_errno = errno;
  // Silent while stopped.
  speaker_record::silence_from_handler();
  terminal_restore::give_back_from_handler(false);  // cooked mode for the shell
  // Nothing can be done about a failure inside the handler: the calls below
  // are made for their effect alone.
  (void)signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);  // this thread only: it is the one stopping
  resumed_after_stop.store(false);
  (void)raise(SIGTSTP);  // stopped here until SIGCONT, whose handler takes the terminal back
  // The kernel drops the stop of an orphaned process group (no parent in the
  // session to resume it), and with it no SIGCONT comes: take the terminal
  // back here, since nobody else will.
  if (!resumed_after_stop.exchange(true)) {
    take_back_after_stop();
    wake_main_flow();
  }
  struct sigaction again = action_for(Disposition::stop);
  sigaction(SIGTSTP, &again, nullptr);
  errno = saved_errno;
}

pid_t this_thread() noexcept { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// Every other thread blocks the asynchronous signals, so only a fault (or
// abort) of its own runs this on a worker. The undo must not race the main
// flow's writes: the worker hands the signal to the main thread, whose
// handler undoes, restores and dies, and waits for that end. With no main
// thread left to take it, the worker does it itself.
void on_fatal_signal(int signo) {
  const pid_t main = main_thread.load();
  if (main != 0 && this_thread() != main && ::syscall(SYS_tgkill, ::getpid(), main, signo) == 0) {
    sigset_t none_through;
    sigfillset(&none_through);
    // NOLINTNEXTLINE(concurrency-mt-unsafe): this thread only waits here for the process to end
    for (;;) sigsuspend(&none_through);
  }
  // The default action back; SA_NODEFER lets the raise take it at once.
  (void)signal(signo, SIG_DFL);
  // One system call: no tone is left on while the rest is done.
  speaker_record::silence_from_handler();
  crash_undo::apply_from_handler();  // a burst of file writes cut short is undone first
  terminal_restore::give_back_from_handler(true);
  (void)raise(signo);  // the default action; a failure leaves nothing else to try
}

struct sigaction action_for(Disposition::Kind kind) {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  switch (kind) {
    case Disposition::recorded:
      sa.sa_handler = on_recorded_signal;
      sa.sa_flags = SA_RESTART;
      break;
    case Disposition::stop:
      sa.sa_handler = on_stop_signal;
      sa.sa_flags = SA_RESTART;
      break;
    case Disposition::fatal:
      sa.sa_handler = on_fatal_signal;
      sa.sa_flags = SA_NODEFER | SA_ONSTACK;
      break;
    case Disposition::ignored: sa.sa_handler = SIG_IGN; break;
  }
  return sa;
}

void install(int signo, Disposition::Kind kind) {
  const struct sigaction sa = action_for(kind);
  installed[signo] = sigaction(signo, &sa, &previous[signo]) == 0;
}

// poll()'s timeout for `deadline`: -1 for none, 0 once it has passed, else
// the milliseconds left, rounded up so that the wait never ends early.
int poll_timeout(Deadline deadline, Deadline now) {
  if (deadline == kNoDeadline) return -1;
  if (deadline <= now) return 0;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
  return static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max()));
}

}  // namespace

SignalHub::SignalHub() {
  bool expected = false;
  if (!hub_installed.compare_exchange_strong(expected, true))
    throw std::logic_error("a SignalHub already exists");
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    const int error = errno;
    hub_installed.store(false);
    throw std::system_error(error, std::generic_category(), "pipe2");
  }
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  termination.store(0);
  interrupt.store(false);
  resize.store(false);
  wake_write_fd.store(write_fd_);
  main_thread.store(this_thread());

  stack_t stack{};
  stack.ss_sp = fault_stack;
  stack.ss_size = sizeof fault_stack;
  sigaltstack(&stack, &previous_stack);
  for (const Disposition& d : dispositions) install(d.signo, d.kind);
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) install(signo, Disposition::fatal);
}

SignalHub::~SignalHub() {
  for (int signo = 1; signo < NSIG; ++signo) {
    if (installed[signo]) sigaction(signo, &previous[signo], nullptr);
    installed[signo] = false;
  }
  main_thread.store(0);
  sigaltstack(&previous_stack, nullptr);
  wake_write_fd.store(-1);
  close(read_fd_);
  close(write_fd_);
  hub_installed.store(false);
}

// NOLINTNEXTLINE(readability-make-member-function-const): it empties the hub's pipe
void SignalHub::drain() {
  char buffer[64];
  while (::read(read_fd_, buffer, sizeof buffer) > 0) {
  }
}

// NOLINTBEGIN(readability-convert-member-functions-to-static): the flags are process-wide
// because the handlers reach them, but only the owner of the one live hub reads them.
int SignalHub::pending_termination() const { return termination.load(); }

void SignalHub::throw_if_terminating() {
  if (const int signo = termination.exchange(0); signo != 0) throw TerminationSignal{signo};
}

bool SignalHub::interrupt_pending() const { return interrupt.load(); }

bool SignalHub::take_interrupt() { return interrupt.exchange(false); }

bool SignalHub::take_resize() { return resize.exchange(false); }
// NOLINTEND(readability-convert-member-functions-to-static)

void SignalHub::notify() { tune_event_.notify(); }

void SignalHub::wait() { (void)wait_for(-1, kNoDeadline, true); }

bool SignalHub::wait_or_input(int input_fd) {
  const WaitEnd end = wait_for(input_fd, kNoDeadline, true);
  return end == WaitEnd::readable || end == WaitEnd::hung_up;
}

WaitEnd SignalHub::wait_until(int fd, Deadline deadline) { return wait_for(fd, deadline, false); }

// The one poll of the main flow. poll() skips a negative descriptor. A
// signal that interrupts it (EINTR) is a wake like the pipe's byte: the
// caller looks at the flags and waits again.
WaitEnd SignalHub::wait_for(int fd, Deadline deadline, bool tune_event) {
  pollfd fds[3] = {{fd, POLLIN, 0}, {read_fd_, POLLIN, 0}, {tune_event ? tune_event_.fd() : -1, POLLIN, 0}};
  const int ready = poll(fds, 3, poll_timeout(deadline, Deadline::clock::now()));
  if (ready < 0) return WaitEnd::woken;
  if (ready == 0) return Deadline::clock::now() >= deadline ? WaitEnd::deadline : WaitEnd::woken;
  // Emptied before the caller looks, so a change after its look ends the
  // next wait.
  if (fds[1].revents != 0) drain();
  if (fds[2].revents != 0) tune_event_.drain();
  if (fds[0].revents & POLLIN) return WaitEnd::readable;
  return fds[0].revents != 0 ? WaitEnd::hung_up : WaitEnd::woken;
}

}  // namespace tvg
