// The deadline thread on real threads: a call that answers gives its result;
// one that does not is left behind after its deadline, and neither the
// caller nor the end waits for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/deadline_thread.hpp"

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

TEST(DeadlineThread, CallsThatAnswerGiveTheirResultsInTurn) {
  DeadlineThread thread;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(thread.run([i] { return i * 10; }, 5s), i * 10);
  }
  EXPECT_FALSE(thread.stuck());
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
    EXPECT_TRUE(thread.stuck());
    bool ran = false;
    EXPECT_EQ(thread.run([&ran] { return ran = true, 0; }, 5s), std::nullopt) << "no wait once stuck";
    EXPECT_FALSE(ran);
  }  // the end does not wait for the stuck call
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_FALSE(returned->load());

  // The call answers after all: it finds what it uses still there.
  blocker->release();
  for (int i = 0; i < 500 && !returned->load(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(returned->load());
}

}  // namespace
}  // namespace tvg
