// The end of the program against a sound library that never returns: with
// a preloaded snd_pcm_writei that blocks for good (tests/helpers), the tune
// keeps its time in silence, and menu choice 3, SIGTERM (also at the very
// instant the write blocks) and the end of input each end the run within
// 300 ms.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/tvg_e2e.hpp"
#include "support/file_locks.hpp"
#include "support/stream_session.hpp"

namespace tvg::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kEndBound{300};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class StalledSound : public TvgTest {
 protected:
  // The program with the write that never returns, on ALSA's null device.
  ProgramLaunch stalled_program() const {
    ProgramLaunch launch = program();
    launch.env.emplace_back("LD_PRELOAD", std::string(TVG_TEST_HELPERS) + "/helpers/stalled_pcm_write.so");
    launch.env.emplace_back("TVG_TEST_STALL_MARK", stall_mark().string());
    // An address-sanitized program would refuse a library loaded before
    // its runtime.
    // NOLINTNEXTLINE(concurrency-mt-unsafe): no test here sets the environment
    const char* asan = std::getenv("ASAN_OPTIONS");
    launch.env.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0");
    // Nor may a thread-sanitized one sleep before its exit: the end is timed.
    // NOLINTNEXTLINE(concurrency-mt-unsafe): as above
    const char* tsan = std::getenv("TSAN_OPTIONS");
    launch.env.emplace_back("TSAN_OPTIONS", std::string(tsan ? tsan : "") + " atexit_sleep_ms=0");
    return launch;
  }
  std::filesystem::path stall_mark() const { return dir_ / "stalled"; }
  bool write_blocked() const {
    return wait_until([&] { return std::filesystem::exists(stall_mark()); }, milliseconds(10000));
  }
};

::testing::AssertionResult ended_within_bound(Clock::time_point asked, const char* how) {
  const auto took = Clock::now() - asked;
  if (took <= kEndBound) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << how << " took " << ms(took) << " ms to end the run";
}

TEST_F(StalledSound, MenuChoiceThreeEndsTheRunAtOnce) {
  const auto session = start(stalled_program());
  ASSERT_TRUE(write_blocked()) << "the preloaded write was never called";
  ASSERT_TRUE(wait_for_menu(*session));
  const auto asked = Clock::now();
  session->send("3\r");
  EXPECT_EQ(session->wait_for_exit(), ExitStatus::code(0));
  EXPECT_TRUE(ended_within_bound(asked, "choice 3"));
}

// At the instant the write blocks, the tone thread is waiting for it: the
// end does not wait out the write's deadline.
TEST_F(StalledSound, TerminationEndsTheRunAtOnceEvenWhileTheWriteBlocks) {
  for (bool at_the_menu : {false, true}) {
    SCOPED_TRACE(at_the_menu ? "at the menu" : "as the write blocks");
    std::filesystem::remove(stall_mark());
    const auto session = start(stalled_program());
    ASSERT_TRUE(write_blocked()) << "the preloaded write was never called";
    if (at_the_menu) {
      ASSERT_TRUE(wait_for_menu(*session));
    }
    const auto asked = Clock::now();
    session->signal(SIGTERM);
    EXPECT_EQ(session->wait_for_exit(), ExitStatus::code(128 + SIGTERM));
    EXPECT_TRUE(ended_within_bound(asked, "SIGTERM"));
  }
}

TEST_F(StalledSound, TheEndOfInputEndsTheRunAtOnce) {
  StreamSession run(stalled_program());
  ASSERT_TRUE(write_blocked()) << "the preloaded write was never called";
  ASSERT_TRUE(run.wait_for_output(utf8_to_cp437(kMenuPrompt) + "? ")) << run.out();
  const auto asked = Clock::now();
  run.close_input();
  EXPECT_EQ(run.wait_for_exit(), ExitStatus::code(62));
  EXPECT_TRUE(ended_within_bound(asked, "the end of input"));
}

}  // namespace
}  // namespace tvg::test
