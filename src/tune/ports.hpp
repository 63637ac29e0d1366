// What the tune player needs from beside it: a way for its waits to notice a
// termination signal. platform/ implements it; tests pass fakes.
#pragma once

#include <atomic>
#include <cstdint>

namespace tvg {

class WaitInterrupts {
 public:
  virtual ~WaitInterrupts() = default;
  // Throws TerminationSignal when SIGHUP or SIGTERM has arrived.
  virtual void throw_if_terminating() = 0;
  // The signal handler bumps this word and wakes its waiters, so that a wait
  // on it (std::atomic::wait) returns when a signal arrives.
  virtual void watch(std::atomic<std::uint32_t>& word) = 0;
  // Stops bumping `word` (before it is destroyed).
  virtual void unwatch(std::atomic<std::uint32_t>& word) = 0;
};

}  // namespace tvg
