// The call watch on real threads: calls that return are never given up and
// cost the watcher no wake-up; one that runs past its limit, or past the
// hurried limit once the watcher is in a hurry, is given up, and its caller
// learns it when the call returns; a settled condition ends the watch at
// once, whatever the caller does.
#include "platform/host/call_watch.hpp"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace tvg {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kSecondNs = 1'000'000'000;
const auto kNever = [] { return false; };

// The calling thread's side of a watched call that blocks until released.
struct BlockedCall {
  explicit BlockedCall(CallWatch& watch, std::uint64_t limit_ns)
      : thread([this, &watch, limit_ns] {
          watch.call_begins(limit_ns);
          while (!released.load()) std::this_thread::sleep_for(1ms);
          ended_as_ours.store(watch.call_ended() ? 1 : 0);
        }) {}
  ~BlockedCall() { (void)release(); }
  BlockedCall(const BlockedCall&) = delete;
  BlockedCall& operator=(const BlockedCall&) = delete;

  // Lets the call return and waits for its caller: 1 when call_ended said
  // the call was still the caller's, 0 when it had been given up.
  int release() {
    released.store(true);
    if (thread.joinable()) thread.join();
    return ended_as_ours.load();
  }

  std::atomic<bool> released{false};
  std::atomic<int> ended_as_ours{-1};  // -1 until the call has returned
  std::thread thread;
};

// The voluntary and forced switches of thread `tid` of this process so far.
long switches_of(pid_t tid) {
  std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
  long total = 0;
  std::string line;
  while (std::getline(status, line)) {
    if (line.find("ctxt_switches:") != std::string::npos) total += std::stol(line.substr(line.find(':') + 1));
  }
  return total;
}

TEST(CallWatch, CallsThatReturnAreNeverGivenUpAndWakeTheWatcherOnlyAtTheEnd) {
  CallWatch watch;
  std::atomic<pid_t> watcher_tid{0};
  std::atomic<bool> watched_to_the_end{false};
  std::thread watcher([&] {
    watcher_tid.store(static_cast<pid_t>(syscall(SYS_gettid)));
    watched_to_the_end.store(watch.watch(kNever, kNever, 0));
  });
  while (watcher_tid.load() == 0) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(20ms);  // asleep in its wait
  const long switches_before = switches_of(watcher_tid.load());
  int given_up = 0;
  // A device's pace: calls a millisecond apart.
  for (int call = 0; call < 100; ++call) {
    watch.call_begins(kSecondNs);
    if (!watch.call_ended()) ++given_up;
    std::this_thread::sleep_for(1ms);
  }
  const long switches_during = switches_of(watcher_tid.load()) - switches_before;
  watch.let_go();
  watcher.join();
  EXPECT_EQ(given_up, 0);
  EXPECT_TRUE(watched_to_the_end.load()) << "the watch ends when the caller lets go";
  EXPECT_LE(switches_during, 2) << "the watcher woke during the calls";
}

TEST(CallWatch, ACallPastItsLimitOrTheHurriedLimitIsGivenUp) {
  const struct {
    const char* name;
    std::uint64_t limit_ns;
    bool hurried;  // a hurry that comes 30 ms into the call
    Clock::duration earliest;
  } cases[] = {
      {"its own limit", 100'000'000, false, 100ms},
      {"hurried", 3 * kSecondNs, true, 100ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CallWatch watch;
    std::atomic<bool> hurry{false};
    const auto start = Clock::now();
    BlockedCall call(watch, c.limit_ns);
    std::thread asker([&] {
      std::this_thread::sleep_for(30ms);
      hurry.store(c.hurried);
      watch.wake_watcher();
    });
    const bool kept = watch.watch(
        kNever, [&] { return hurry.load(); }, 100'000'000);
    const auto waited = Clock::now() - start;
    asker.join();
    EXPECT_FALSE(kept);
    EXPECT_GE(waited, c.earliest);
    EXPECT_LT(waited, 2s);
    EXPECT_FALSE(watch.watch(kNever, kNever, 0)) << "a caller given up stays given up";
    EXPECT_EQ(call.ended_as_ours.load(), -1) << "the call has not returned";
    EXPECT_EQ(call.release(), 0) << "the caller learns it was given up";
  }
}

TEST(CallWatch, ASettledConditionEndsTheWatchDuringACall) {
  CallWatch watch;
  std::atomic<bool> settled{false};
  BlockedCall call(watch, 3 * kSecondNs);
  std::thread settler([&] {
    std::this_thread::sleep_for(30ms);
    settled.store(true);
    watch.wake_watcher();
  });
  const auto start = Clock::now();
  EXPECT_TRUE(watch.watch([&] { return settled.load(); }, kNever, 0));
  EXPECT_LT(Clock::now() - start, 2s);
  settler.join();
  EXPECT_EQ(call.release(), 1) << "the call is still the caller's";
}

}  // namespace
}  // namespace tvg
