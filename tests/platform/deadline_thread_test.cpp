// The deadline thread on real threads: a call that answers gives its result;
// one that does not is left behind after its deadline (a shorter one once
// the caller is in a hurry), and neither the caller nor the end waits for
// it; a parting call runs once the thread is free, waited for by nobody.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/host/deadline_thread.hpp"

namespace tvg {
namespace {

using namespace std::chrono_literals;

// A call that blocks in read() until the test writes to the pipe.
struct Blocker {
  int fds[2] = {-1, -1};
  Blocker() {
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
  }
  ~Blocker() {
    close(fds[0]);
    close(fds[1]);
  }
  void release() const {
    const char byte = 1;
    EXPECT_EQ(write(fds[1], &byte, 1), 1);
  }
};

// A thread left in an overrunning call is given nothing more: a call is
// refused at once, not run. (The flag is shared: a call wrongly handed over
// may run after this returns.)
void expect_refused(DeadlineThread& thread) {
  auto ran = std::make_shared<std::atomic<bool>>(false);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(thread.run([ran] { return ran->store(true), 0; }, 5s), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "no wait once stuck";
  EXPECT_FALSE(ran->load());
}

TEST(DeadlineThread, CallsThatAnswerGiveTheirResultsInTurn) {
  DeadlineThread thread;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(thread.run([i] { return i * 10; }, 5s), i * 10);
  }
}

TEST(DeadlineThread, ACallPastItsDeadlineIsLeftBehindAndNothingMoreRuns) {
  auto blocker = std::make_shared<Blocker>();
  auto returned = std::make_shared<std::atomic<bool>>(false);
  const auto start = std::chrono::steady_clock::now();
  {
    DeadlineThread thread;
    const int read_fd = blocker->fds[0];
    const auto result = thread.run(
        [read_fd, returned] {
          char byte = 0;
          const auto n = read(read_fd, &byte, 1);
          returned->store(true);
          return static_cast<int>(n);
        },
        50ms);
    EXPECT_EQ(result, std::nullopt);
    expect_refused(thread);
  }  // the end does not wait for the stuck call
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_FALSE(returned->load());

  // The call answers after all: it finds what it uses still there.
  blocker->release();
  for (int i = 0; i < 500 && !returned->load(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(returned->load());
}

TEST(DeadlineThread, AHurriedCallerWaitsOnlyTheShorterDeadline) {
  auto blocker = std::make_shared<Blocker>();
  std::atomic<bool> hurry{false};
  DeadlineThread thread;
  const int read_fd = blocker->fds[0];
  const auto start = std::chrono::steady_clock::now();
  std::thread asker([&hurry] {
    std::this_thread::sleep_for(30ms);
    hurry.store(true);
  });
  const auto result = thread.run(
      [read_fd, blocker] {  // the pipe stays open while the call may use it
        char byte = 0;
        return static_cast<int>(read(read_fd, &byte, 1));
      },
      10s, [&hurry] { return hurry.load(); }, 100ms);
  const auto waited = std::chrono::steady_clock::now() - start;
  asker.join();
  EXPECT_EQ(result, std::nullopt);
  EXPECT_GE(waited, 100ms);
  EXPECT_LT(waited, 2s) << "the hurry was not heeded";
  expect_refused(thread);
  blocker->release();
}

TEST(DeadlineThread, APartingCallRunsOnceTheThreadIsFreeAndEndsIt) {
  for (bool stuck_first : {false, true}) {
    SCOPED_TRACE(stuck_first ? "after a stuck call" : "on an idle thread");
    auto blocker = std::make_shared<Blocker>();
    auto parted = std::make_shared<std::atomic<int>>(0);
    {
      DeadlineThread thread;
      const int read_fd = blocker->fds[0];
      if (stuck_first) {
        EXPECT_EQ(thread.run(
                      [read_fd, blocker] {  // the pipe stays open while the call may use it
                        char byte = 0;
                        return static_cast<int>(read(read_fd, &byte, 1));
                      },
                      20ms),
                  std::nullopt);
      }
      thread.leave_with([parted] { return parted->fetch_add(1) + 1; });
      thread.leave_with([parted] { return parted->fetch_add(10); });  // only the first counts
      bool ran = false;
      EXPECT_EQ(thread.run([&ran] { return ran = true, 0; }, 1s), std::nullopt)
          << "nothing after the parting";
      EXPECT_FALSE(ran);
    }  // the end does not wait for it
    if (stuck_first) {
      std::this_thread::sleep_for(20ms);
      EXPECT_EQ(parted->load(), 0) << "the stuck call has not returned";
      blocker->release();
    }
    for (int i = 0; i < 500 && parted->load() == 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(parted->load(), 1);
  }
}

}  // namespace
}  // namespace tvg
