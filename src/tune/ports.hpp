// What the tune player needs from beside it: a way for one side of playback
// to wake the other, and the main flow's wait, which also ends when a signal
// arrives. platform/ implements them over descriptors; tests pass fakes.
#pragma once

namespace tvg {

// Told, from another thread, that what its owner waits on may have changed.
class Waker {
 public:
  virtual ~Waker() = default;
  virtual void notify() = 0;
};

// The main flow's waits on playback (completion, room in the queue, the
// busy state, a stop's acknowledgement). The audio side calls notify() after
// each change that such a wait watches.
class WaitPort : public Waker {
 public:
  // Throws TerminationSignal when SIGHUP or SIGTERM has arrived.
  virtual void throw_if_terminating() = 0;
  // Returns once notify() has been called since the last return, or a signal
  // has arrived; it may return early. Callers test their condition before
  // each call, so a change made meanwhile is never missed.
  virtual void wait() = 0;
};

}  // namespace tvg
