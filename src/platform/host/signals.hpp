// Every signal handler of the program, installed in one place. Handlers only
// record what came and wake the main flow through a pipe that every wait
// watches; the main flow acts at that wait. Two exceptions act at once:
// SIGTSTP gives the terminal back and stops (SIGCONT takes it again), and a
// fatal signal undoes a burst of file writes and gives the terminal back
// before the default action. Only the main thread (the hub's) handles
// asynchronous signals: every other thread starts with them blocked
// (worker_thread.hpp), and a fault on such a thread is handed to it.
//
// No call is cut short by a signal, so no caller looks for EINTR: the
// handlers are installed with SA_RESTART and a fatal one never returns, and
// without the hub no handler is installed at all. Two calls the kernel
// never restarts are the exceptions: poll(), which a signal ends early
// (wait_until counts that as a wake; write_all's wait for room looks
// again), and close(), whose descriptor is gone even when it says EINTR.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/host/wake_event.hpp"
#include "tune/ports.hpp"

namespace tvg {

// When a wait gives up: a time of the monotonic clock.
using Deadline = std::chrono::steady_clock::time_point;
inline constexpr Deadline kNoDeadline = Deadline::max();
inline constexpr Deadline kAtOnce = Deadline::min();  // look, do not wait

// What ended a wait.
enum class WaitEnd : std::uint8_t {
  readable,  // the descriptor has bytes to read
  hung_up,   // the descriptor hung up or failed, nothing to read: a read tells which
  woken,     // a recorded signal came, or the wait was otherwise cut short: look again
  deadline,  // the deadline passed first
};

// Also the tune player's wait port: its waits poll the pipe and an event
// that the audio thread writes (and, through TuneWaits, the keyboard).
class SignalHub final : public WaitPort {
 public:
  // Installs the handlers on the calling thread's behalf (the main thread):
  // SIGHUP, SIGTERM, SIGINT, SIGWINCH, SIGTSTP, SIGCONT recorded; SIGPIPE,
  // SIGXFSZ ignored; every other catchable signal whose default action ends
  // the process (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP,
  // SIGSYS, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR,
  // SIGSTKFLT, SIGIO and the real-time signals) undoes a burst in progress,
  // restores the terminal and then takes its default action. One hub at a
  // time; the destructor puts back what it found.
  // Throws std::system_error when the wake pipe or event cannot be made.
  SignalHub();
  ~SignalHub() override;
  SignalHub(const SignalHub&) = delete;
  SignalHub& operator=(const SignalHub&) = delete;

  // Every wait of the main flow: until `fd` is readable or hangs up (no
  // descriptor when negative), a recorded signal comes, or `deadline`
  // passes; a deadline already past looks once. The wake pipe is emptied
  // before it returns, so a signal arriving after the caller's look at the
  // flags ends the next wait.
  WaitEnd wait_until(int fd, Deadline deadline);

  // SIGHUP or SIGTERM: the signal number, or 0. It stays until taken.
  int pending_termination() const;
  // Takes a pending termination and throws it as TerminationSignal.
  void throw_if_terminating() override;
  // SIGINT that did not come as a typed byte: the break key, taken once.
  bool interrupt_pending() const;
  bool take_interrupt();
  // SIGWINCH, or SIGCONT after a stop: a resize, for the screen to be drawn
  // again at the terminal's size.
  bool take_resize();

  // The tune's waits: notify() from the audio thread; wait() returns once it
  // has been called or a recorded signal has come.
  void notify() override;
  void wait() override;
  // wait(), also ended by `input_fd` having bytes to read or hanging up:
  // true when it has.
  bool wait_or_input(int input_fd);

 private:
  void drain();
  WaitEnd wait_for(int fd, Deadline deadline, bool tune_event);

  WakeEvent tune_event_;
  int read_fd_ = -1;
  int write_fd_ = -1;
};

}  // namespace tvg
