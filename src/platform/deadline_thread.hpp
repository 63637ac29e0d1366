// A thread of its own for the calls that a sound server may leave
// unanswered (opening, preparing, dropping, closing a device): the caller
// waits for each at most a deadline. A call that overruns it leaves the
// thread stuck in it; the thread is then given nothing more, and is left
// behind at the end rather than joined.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace tvg {

class DeadlineThread {
 public:
  // Throws std::system_error when its wake events cannot be made.
  DeadlineThread();
  ~DeadlineThread();
  DeadlineThread(const DeadlineThread&) = delete;
  DeadlineThread& operator=(const DeadlineThread&) = delete;

  // Runs `call` on the thread and returns its result, or nullopt when it has
  // not returned within `timeout`, or an earlier call never did. The call
  // must own or copy what it uses: an overrunning call may return after
  // this object is gone.
  std::optional<int> run(std::function<int()> call, std::chrono::nanoseconds timeout);

  bool stuck() const { return stuck_; }

 private:
  struct Shared;
  static void serve(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
  bool stuck_ = false;
};

}  // namespace tvg
