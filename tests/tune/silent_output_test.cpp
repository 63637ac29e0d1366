// The silent output's way of keeping the tune's time: the clock pacer on a
// virtual clock, in one thread; then the output itself, its own thread on
// the monotonic clock, woken through the signal hub's wait port.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "platform/audio_silent.hpp"
#include "platform/signals.hpp"
#include "tune/clock_pacer.hpp"
#include "tune/music_interpreter.hpp"
#include "tune/player_fixtures.hpp"
#include "tune/startup_tune_fixture.hpp"
#include "tune/tick_time.hpp"
#include "tune/tune_player.hpp"

namespace tvg {
namespace {

using test::LoopedOutput;
using test::LoopedPlayer;

struct PacedPlayer : LoopedPlayer {
  PacedPlayer() : LoopedPlayer(LoopedOutput::Pace::virtual_clock) {}
  test::VirtualClock& clock() { return output->clock(); }
};

TEST(ClockPacer, TuneReturnsAtTheStartOfTick1596AndEndsAtTick2006ByTheClock) {
  PacedPlayer p;
  // Playback begins without the clock moving, so tick 0 starts now.
  const std::uint64_t tick_zero = p.clock().now_ns();
  p.player.play_music(test::kStartUpTune);
  EXPECT_EQ(p.clock().now_ns() - tick_zero, tick_start_ns(test::kCompletionTick));
  p.player.wait_while_music_busy();
  EXPECT_EQ(p.clock().now_ns() - tick_zero, tick_start_ns(test::kEndTick));

  // It sleeps from change to change: each entry's first tick, each tick in
  // which the completion rule begins to hold again, and the end; never
  // between.
  const std::vector<std::uint64_t> change_ticks{399,  498,  583,  595,  680,  692,  777,  789,
                                                1137, 1186, 1219, 1318, 1403, 1415, 1500, 1512,
                                                1596, 1597, 1608, 1609, 1956, 1957, 2005, 2006};
  std::vector<std::uint64_t> expected;
  expected.reserve(change_ticks.size());
  for (const std::uint64_t tick : change_ticks) expected.push_back(tick_zero + tick_start_ns(tick));
  EXPECT_EQ(p.clock().deadlines(), expected);
}

TEST(ClockPacer, LateWakeRunsTheTicksTheClockHasPassed) {
  PacedPlayer p;
  const std::uint64_t tick_zero = p.clock().now_ns();
  p.player.play_music("MB" + test::kStartUpTune);
  ASSERT_TRUE(p.output->pass());  // begins the playback
  ASSERT_TRUE(p.output->pass());  // tick 0, then a sleep until tick 399
  // The thread wakes 700 ticks late, within the E-flat: one pass catches up
  // and sleeps until the E-flat's gap.
  p.clock().oversleep_to(tick_zero + tick_start_ns(1100) + 5);
  ASSERT_TRUE(p.output->pass());
  EXPECT_EQ(p.output->last_tick(), 1100);
  EXPECT_EQ(p.output->engine().divisor(), 3836);
  EXPECT_EQ(p.clock().deadlines().back(), tick_zero + tick_start_ns(1137));
}

TEST(ClockPacer, StopMidTuneEndsItAndANewPlaybackStartsAtTickZero) {
  PacedPlayer p;
  const std::uint64_t tick_zero = p.clock().now_ns();
  p.player.play_music("MB" + test::kStartUpTune);
  while (p.output->last_tick() < 595) ASSERT_TRUE(p.output->pass());
  ASSERT_EQ(p.clock().tick_since(tick_zero), 595U);
  ASSERT_EQ(p.output->engine().divisor(), 3043);  // the second G; the pacer sleeps until 680

  const std::uint64_t stopped_at = p.clock().now_ns();
  p.player.stop_music();
  EXPECT_EQ(p.clock().now_ns(), stopped_at) << "the stop waits for no tick";
  EXPECT_FALSE(p.player.music_busy());
  EXPECT_EQ(p.player.queue().size(), 0U);
  EXPECT_EQ(p.player.queue().remaining_ticks(), 0U);

  // Two notes of 6 ticks: the rule holds in the first one's last tick.
  p.player.play_music("MF T255 L64 CC");
  EXPECT_EQ(p.clock().now_ns() - stopped_at, tick_start_ns(5));
  p.player.wait_while_music_busy();
  EXPECT_EQ(p.clock().now_ns() - stopped_at, tick_start_ns(12));
}

struct SilentPlayer {
  SignalHub signals;
  TunePlayer player{signals, [](NoteQueue& queue) { return std::make_unique<SilentToneOutput>(queue); }};
};

std::uint64_t ns_since(std::chrono::steady_clock::time_point start) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
}

// The one test of the tune's time in real time: a short piece.
// The takeover of a device lost mid-tune: it had rendered into the third F
// and was heard into the second F's gap. The pacer goes on from the next
// heard tick, so the completion and the end come when the timetable says,
// counted from the lost device's tick 0.
TEST(ClockPacer, TakeoverGoesOnFromTheTickHeardLast) {
  NoteQueue queue;
  TickEngine engine{queue};
  {
    MusicInterpreter interpreter;
    MusicReader reader(test::kStartUpTune);
    ASSERT_TRUE(interpreter.run(reader, queue).text_read);
  }
  queue.start_playback();
  ASSERT_TRUE(engine.begin_if_started());
  engine.render_to(1550);
  engine.hear_to(1490);

  test::VirtualClock clock;
  const std::uint64_t tick_zero = clock.now_ns() - tick_start_ns(1491);
  ClockPacer pacer(engine);
  ASSERT_TRUE(pacer.begin(clock));
  std::optional<std::uint64_t> completion_ns;
  while (engine.playing()) {
    ASSERT_TRUE(pacer.play(clock));
    if (!completion_ns && queue.completion_reached()) completion_ns = clock.now_ns();
    clock.end_sleep();
  }
  EXPECT_EQ(completion_ns, tick_zero + tick_start_ns(test::kCompletionTick));
  EXPECT_EQ(clock.now_ns(), tick_zero + tick_start_ns(test::kEndTick));
}

TEST(SilentToneOutput, KeepsTheTimeByTheClockAndStopsAMidNoteAtOnce) {
  SilentPlayer p;
  ASSERT_EQ(p.player.output()->kind(), "silent");
  const auto start = std::chrono::steady_clock::now();
  // Two notes of 6 ticks, then one of 493: play_music returns in tick 11.
  p.player.play_music("T255 L64 CC L1 C");
  EXPECT_GE(ns_since(start), tick_start_ns(11));
  EXPECT_TRUE(p.player.music_busy());

  p.player.stop_music();
  EXPECT_FALSE(p.player.music_busy());
  EXPECT_EQ(p.player.queue().size(), 0U);
  EXPECT_EQ(p.player.queue().remaining_ticks(), 0U);
  p.player.wait_while_music_busy();  // returns at once

  const auto again = std::chrono::steady_clock::now();
  p.player.play_music("T255 L64 CC");
  p.player.wait_while_music_busy();
  EXPECT_GE(ns_since(again), tick_start_ns(12));
  EXPECT_EQ(p.player.queue().size(), 0U);
}

TEST(SilentToneOutput, StopWhileIdleAndInitMusicAreAcknowledged) {
  SilentPlayer p;
  p.player.stop_music();
  p.player.init_music();
  EXPECT_FALSE(p.player.music_busy());
}

}  // namespace
}  // namespace tvg
