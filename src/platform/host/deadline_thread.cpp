// The caller and the thread meet in a shared record kept alive by both: a
// call handed over, its result, a parting call, and two wake events, one
// each way. Waits are polls on those events, the caller's with a timeout.
#include "platform/host/deadline_thread.hpp"

#include <poll.h>

#include <algorithm>
#include <atomic>

#include "platform/host/wake_event.hpp"
#include "platform/host/worker_thread.hpp"

namespace tvg {

namespace {

// How often a caller that may hurry asks whether it must.
constexpr std::chrono::milliseconds kHurrySlice{10};

void wait_readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  (void)poll(&p, 1, timeout_ms);
}

}  // namespace

struct DeadlineThread::Shared {
  WakeEvent work;  // the caller has handed a call over, or asks the end
  WakeEvent done;  // the thread has a result
  std::function<int()> call;
  std::function<int()> parting;
  std::atomic<bool> has_call{false};
  std::atomic<bool> has_parting{false};
  std::atomic<bool> has_result{false};
  std::atomic<bool> quit{false};
  int result = 0;
};

void DeadlineThread::serve(const std::shared_ptr<Shared>& shared) {
  for (;;) {
    shared->work.drain();
    if (shared->has_call.exchange(false)) {
      shared->result = shared->call();
      shared->has_result.store(true);
      shared->done.notify();
      continue;
    }
    if (shared->has_parting.load()) {
      (void)shared->parting();
      return;
    }
    if (shared->quit.load()) return;
    wait_readable(shared->work.fd(), -1);
  }
}

DeadlineThread::DeadlineThread() : shared_(std::make_shared<Shared>()) {
  // The thread holds the record too, so an overrunning call that returns
  // late finds it still there.
  thread_ = start_worker_thread([shared = shared_] { serve(shared); });
}

DeadlineThread::~DeadlineThread() {
  shared_->quit.store(true);
  shared_->work.notify();
  if (stuck_ || parting_given_) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

std::optional<int> DeadlineThread::run(std::function<int()> call, std::chrono::nanoseconds timeout,
                                       const std::function<bool()>& hurry,
                                       std::chrono::nanoseconds hurried_timeout) {
  if (stuck_ || parting_given_) return std::nullopt;
  shared_->call = std::move(call);
  shared_->has_result.store(false);
  shared_->done.drain();
  shared_->has_call.store(true);
  shared_->work.notify();

  const auto start = std::chrono::steady_clock::now();
  auto deadline = start + timeout;
  bool hurried = false;
  for (;;) {
    if (shared_->has_result.load()) return shared_->result;
    const auto now = std::chrono::steady_clock::now();
    if (hurry && !hurried && hurry()) {
      hurried = true;
      deadline = std::min(deadline, start + hurried_timeout);
    }
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    if (left.count() <= 0) break;
    if (hurry && !hurried) left = std::min(left, std::chrono::milliseconds(kHurrySlice));
    wait_readable(shared_->done.fd(), static_cast<int>(left.count()));
    shared_->done.drain();
  }
  stuck_ = true;
  return std::nullopt;
}

void DeadlineThread::leave_with(std::function<int()> call) {
  if (parting_given_) return;
  parting_given_ = true;
  shared_->parting = std::move(call);
  shared_->has_parting.store(true);
  shared_->work.notify();
}

}  // namespace tvg
