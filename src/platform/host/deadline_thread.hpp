// A thread of its own for the calls that a sound server may leave
// unanswered (every call on a device: opening, preparing, writing, asking
// the delay, dropping, closing): the caller waits for each at most a
// deadline. A call that overruns it leaves the thread stuck in it; the
// thread is then given nothing more but a parting call, and is left behind
// at the end rather than joined. The thread starts with the asynchronous
// signals blocked (worker_thread.hpp).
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
  // Joins the thread when it is idle; one that is stuck or has a parting
  // call is left behind, and ends on its own.
  ~DeadlineThread();
  DeadlineThread(const DeadlineThread&) = delete;
  DeadlineThread& operator=(const DeadlineThread&) = delete;

  // Runs `call` on the thread and returns its result, or nullopt when it has
  // not returned within `timeout`, or an earlier call never did, or a
  // parting call was given. While the caller waits, `hurry` is asked every
  // few milliseconds; once it says yes the call gets `hurried_timeout` from
  // its start instead. The call must own or copy what it uses: an
  // overrunning call may return after this object is gone.
  std::optional<int> run(std::function<int()> call, std::chrono::nanoseconds timeout,
                         const std::function<bool()>& hurry = {},
                         std::chrono::nanoseconds hurried_timeout = std::chrono::nanoseconds::zero());

  // The last call the thread makes: at once when it is idle, else when the
  // stuck call returns, if it ever does. Nobody waits for it; it must own
  // what it uses. Only the first one counts.
  void leave_with(std::function<int()> call);

 private:
  struct Shared;
  static void serve(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
  bool stuck_ = false;  // a call overran its deadline: the thread is given nothing more
  bool parting_given_ = false;
};

}  // namespace tvg
