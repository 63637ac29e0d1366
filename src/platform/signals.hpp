// Every signal handler of the program, installed in one place. Handlers only
// record what came and wake the main flow through a pipe that every wait
// watches; the main flow acts at that wait. Two exceptions act at once:
// SIGTSTP gives the terminal back and stops (SIGCONT takes it again), and a
// fatal signal gives the terminal back before the default action.
//
// Handlers are installed with SA_RESTART: a read or write that a signal
// interrupts just goes on, and no caller has to expect EINTR from them. The
// waits do not depend on that: poll() is never restarted, and the waits on
// atomic words are woken through the words registered with watch().
#pragma once

#include <atomic>
#include <cstdint>

#include "tune/ports.hpp"

namespace tvg {

class SignalHub final : public WaitInterrupts {
 public:
  // Installs the handlers: SIGHUP, SIGTERM, SIGINT, SIGWINCH, SIGTSTP,
  // SIGCONT recorded; SIGPIPE, SIGXFSZ ignored; SIGSEGV, SIGBUS, SIGFPE,
  // SIGILL, SIGABRT, SIGQUIT restore the terminal and then take their default
  // action. One hub at a time; the destructor puts back what it found.
  // Throws std::system_error when the wake pipe cannot be made.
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
  // SIGWINCH, or SIGCONT after a stop: the screen is to be drawn again.
  bool take_redraw();

  // The handler of SIGHUP and SIGTERM adds one to each watched word and wakes
  // its futex waiters (std::atomic<std::uint32_t>::wait). Up to 8 words.
  void watch(std::atomic<std::uint32_t>& word) override;
  void unwatch(std::atomic<std::uint32_t>& word) override;

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

}  // namespace tvg
