// A new thread inherits its creator's signal mask, so the mask is set around
// the creation and put back after; no signal can reach the new thread before
// its first instruction.
#include "platform/host/worker_thread.hpp"

#include <pthread.h>
#include <unistd.h>

#include <utility>

namespace tvg {

namespace {

// The caller's mask with the asynchronous signals added, for the scope.
class BlockedForCreation {
 public:
  BlockedForCreation() {
    const sigset_t blocked = asynchronous_signals();
    pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
  }
  ~BlockedForCreation() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  BlockedForCreation(const BlockedForCreation&) = delete;
  BlockedForCreation& operator=(const BlockedForCreation&) = delete;

 private:
  sigset_t previous_{};
};

}  // namespace

sigset_t asynchronous_signals() {
  sigset_t set;
  sigfillset(&set);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&set, fault);
  return set;
}

std::thread start_worker_thread(std::function<void()> body) {
  BlockedForCreation blocked;
  return std::thread(std::move(body));
}

void stay_behind() noexcept {
  // A SIGABRT from outside may end a pause: its handler hands it on.
  for (;;) pause();
}

}  // namespace tvg
