// The caller and the thread meet in a shared record kept alive by both: a
// call handed over, its result, and two wake events, one each way. Waits are
// polls on those events, the caller's with a timeout.
#include "platform/deadline_thread.hpp"

#include <poll.h>

#include <atomic>

#include "platform/wake_event.hpp"

namespace tvg {

struct DeadlineThread::Shared {
  WakeEvent work;  // the caller has handed a call over, or asks the end
  WakeEvent done;  // the thread has a result
  std::function<int()> call;
  std::atomic<bool> has_call{false};
  std::atomic<bool> has_result{false};
  std::atomic<bool> quit{false};
  int result = 0;
};

namespace {

void wait_readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  (void)poll(&p, 1, timeout_ms);
}

}  // namespace

void DeadlineThread::serve(const std::shared_ptr<Shared>& shared) {
  for (;;) {
    shared->work.drain();
    if (shared->quit.load()) return;
    if (shared->has_call.exchange(false)) {
      shared->result = shared->call();
      shared->has_result.store(true);
      shared->done.notify();
      continue;
    }
    wait_readable(shared->work.fd(), -1);
  }
}

DeadlineThread::DeadlineThread() : shared_(std::make_shared<Shared>()) {
  // The thread holds the record too, so an overrunning call that returns
  // late finds it still there.
  thread_ = std::thread([shared = shared_] { serve(shared); });
}

DeadlineThread::~DeadlineThread() {
  shared_->quit.store(true);
  shared_->work.notify();
  if (stuck_) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

std::optional<int> DeadlineThread::run(std::function<int()> call, std::chrono::nanoseconds timeout) {
  if (stuck_) return std::nullopt;
  shared_->call = std::move(call);
  shared_->has_result.store(false);
  shared_->done.drain();
  shared_->has_call.store(true);
  shared_->work.notify();

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (shared_->has_result.load()) return shared_->result;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    wait_readable(shared_->done.fd(), static_cast<int>(left.count()));
    shared_->done.drain();
  }
  stuck_ = true;
  return std::nullopt;
}

}  // namespace tvg
