// The silent output (the threaded output with no device): the clock pacer
// run by the output's own thread, here on a virtual clock that moves only when the main flow waits and the
// thread sleeps, so each result names its tick and a wake that does not come fails the test within a second.
// The pacer alone is clock_pacer_test's.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "platform/sound/threaded_tone_output.hpp"
#include "support/playback_status_probe.hpp"
#include "tune/player_fixtures.hpp"
#include "tune/startup_tune_fixture.hpp"
#include "tune/tick_time.hpp"
#include "tune/tune_player.hpp"

namespace tvg {
namespace {

constexpr auto kLongestRealWait = std::chrono::milliseconds(900);

// Virtual time shared by the tone thread (its clock) and the main flow (its
// wait port). A wait of the main flow that finds the thread asleep until a
// deadline moves the time there; one that finds it asleep for good, or
// waits a second of real time for it to sleep, throws.
class VirtualTime final : public WaitPort {
 public:
  static constexpr std::uint64_t kStart = 1'000'000'000'000;

  // The tone thread's clock.
  class Clock final : public ThreadClock {
   public:
    explicit Clock(VirtualTime& time) : time_(time) {}
    std::uint64_t now_ns() override {
      const std::lock_guard lock(time_.mutex_);
      return time_.now_;
    }
    void sleep_until(std::uint64_t deadline_ns) override { time_.sleep_until(deadline_ns); }
    void wake() noexcept override {
      const std::lock_guard lock(time_.mutex_);
      time_.thread_woken_ = true;
      time_.changed_.notify_all();
    }

   private:
    VirtualTime& time_;
  };

  std::uint64_t now() {
    const std::lock_guard lock(mutex_);
    return now_;
  }

  void notify() override {
    const std::lock_guard lock(mutex_);
    main_woken_ = true;
    changed_.notify_all();
  }
  void throw_if_terminating() override {}
  void wait() override {
    std::unique_lock lock(mutex_);
    const auto give_up = std::chrono::steady_clock::now() + kLongestRealWait;
    while (!main_woken_) {
      if (asleep_ && !thread_woken_) {
        if (deadline_ == ThreadClock::kNoDeadline)
          throw std::logic_error("the main flow waits for a wake that does not come");
        if (deadline_ > now_) {
          now_ = deadline_;
          changed_.notify_all();
          continue;
        }
      }
      if (changed_.wait_until(lock, give_up) == std::cv_status::timeout)
        throw std::logic_error("the tone thread neither woke the main flow nor slept");
    }
    main_woken_ = false;
  }

 private:
  void sleep_until(std::uint64_t deadline_ns) {
    std::unique_lock lock(mutex_);
    asleep_ = true;
    deadline_ = deadline_ns;
    changed_.notify_all();
    // Bounded in real time too: the thread looks again, the test fails.
    changed_.wait_for(lock, kLongestRealWait, [&] { return thread_woken_ || now_ >= deadline_; });
    asleep_ = false;
    thread_woken_ = false;
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t now_ = kStart;
  bool asleep_ = false;
  std::uint64_t deadline_ = 0;
  bool thread_woken_ = false;
  bool main_woken_ = false;
};

struct SilentPlayer {
  VirtualTime time;
  TunePlayer player{time, [this](NoteQueue& queue) {
                      return std::make_unique<ThreadedToneOutput>(queue, DeviceOpener{},
                                                                  std::make_unique<VirtualTime::Clock>(time));
                    }};

  // The tick the virtual time stands in, counted from `start`.
  std::uint64_t tick_since(std::uint64_t start) { return tick_at_ns(time.now() - start); }
};

TEST(SilentToneOutput, StartUpTuneReturnsInTick1596AndBeepWaitsUntilTick2006) {
  SilentPlayer p;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const std::uint64_t start = p.time.now();
    p.player.play_music(test::kStartUpTune);
    EXPECT_EQ(p.tick_since(start), test::kCompletionTick);
    EXPECT_TRUE(test::music_busy(p.player));
    p.player.wait_while_music_busy();
    EXPECT_EQ(p.tick_since(start), test::kEndTick);
    EXPECT_FALSE(test::music_busy(p.player));
  }
}

TEST(SilentToneOutput, StopsAMidNoteAtOnceAndPlaysAgain) {
  SilentPlayer p;
  const std::uint64_t start = p.time.now();
  // Two notes of 6 ticks, then one of 493: play_music returns in tick 11.
  p.player.play_music("T255 L64 CC L1 C");
  EXPECT_EQ(p.tick_since(start), 11U);
  EXPECT_TRUE(test::music_busy(p.player));

  p.player.stop_music();
  EXPECT_EQ(p.tick_since(start), 11U);  // no time passes
  EXPECT_FALSE(test::music_busy(p.player));
  EXPECT_EQ(test::queue_of(p.player).notes.size(), 0U);
  EXPECT_EQ(test::remaining_ticks(test::queue_of(p.player).status), 0U);
  p.player.wait_while_music_busy();  // returns at once

  const std::uint64_t again = p.time.now();
  p.player.play_music("T255 L64 CC");
  p.player.wait_while_music_busy();
  EXPECT_EQ(p.tick_since(again), 12U);
  EXPECT_EQ(test::queue_of(p.player).notes.size(), 0U);
}

TEST(SilentToneOutput, StopWhileIdleAndInitMusicAreAcknowledged) {
  SilentPlayer p;
  p.player.stop_music();
  p.player.init_music();
  EXPECT_FALSE(test::music_busy(p.player));
}

}  // namespace
}  // namespace tvg
