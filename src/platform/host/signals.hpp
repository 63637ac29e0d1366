// Every signal handler of the program, installed in one place. Handlers only
// record what came and wake the main flow through a pipe that every wait
// watches; the main flow acts at that wait. Two exceptions act at once:
// SIGTSTP gives the terminal back and stops (SIGCONT takes it again), and a
// fatal signal undoes a burst of file writes and gives the terminal back
// before the default action. Only the main thread (the hub's) handles
// asynchronous signals: every other thread starts with them blocked
// (worker_thread.hpp), and a fault on such a thread is handed to it.
//
// Handlers are installed with SA_RESTART: a read or write that a signal
// interrupts just goes on, and no caller has to expect EINTR from them. The
// waits do not depend on that: every wait is a poll() on the pipe, which is
// never restarted.
#pragma once

#include "platform/host/wake_event.hpp"
#include "tune/ports.hpp"

namespace tvg {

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

  // Readable whenever a recorded signal has come; poll it beside the input.
  int wake_fd() const { return read_fd_; }
  // Empties the wake pipe. Call it before looking at the flags, so that a
  // signal arriving after the look wakes the next poll.
  void drain();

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
  WakeEvent tune_event_;
  int read_fd_ = -1;
  int write_fd_ = -1;
};

}  // namespace tvg
