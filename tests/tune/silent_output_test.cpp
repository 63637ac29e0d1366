// The silent output's own thread keeping the tune's time by the clock, and
// stop_music against that thread.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "platform/audio_silent.hpp"
#include "tune/player_fixtures.hpp"
#include "tune/startup_tune_fixture.hpp"
#include "tune/tick_time.hpp"
#include "tune/tune_player.hpp"

namespace tvg {
namespace {

struct SilentPlayer {
  test::FakeInterrupts interrupts;
  TunePlayer player{interrupts, [](NoteQueue& queue) { return std::make_unique<SilentToneOutput>(queue); }};
};

std::chrono::nanoseconds since(std::chrono::steady_clock::time_point start) {
  return std::chrono::steady_clock::now() - start;
}

TEST(SilentToneOutput, TuneTakesItsTimeInSilence) {
  SilentPlayer p;
  ASSERT_EQ(p.player.output()->kind(), "silent");
  const auto start = std::chrono::steady_clock::now();
  p.player.play_music(test::kStartUpTune);
  // Tick 0 begins after play_music has started playback, so neither wait
  // can end before its tick has begun.
  EXPECT_GE(since(start).count(), static_cast<long long>(tick_start_ns(test::kCompletionTick)));
  EXPECT_TRUE(p.player.music_busy());
  p.player.wait_while_music_busy();
  EXPECT_GE(since(start).count(), static_cast<long long>(tick_start_ns(test::kEndTick)));
  EXPECT_EQ(p.player.queue().size(), 0U);
}

TEST(SilentToneOutput, StopMidTuneEndsItAndTheOutputPlaysAgainAfterwards) {
  SilentPlayer p;
  p.player.play_music("MB" + test::kStartUpTune);
  ASSERT_TRUE(test::eventually([&] { return p.player.queue().size() < 20; }));  // tick 0 ran
  p.player.stop_music();
  EXPECT_FALSE(p.player.music_busy());
  EXPECT_EQ(p.player.queue().size(), 0U);
  EXPECT_EQ(p.player.queue().remaining_ticks(), 0U);
  p.player.wait_while_music_busy();  // returns at once

  p.player.play_music("MF T255 L64 CC");  // 12 ticks
  p.player.wait_while_music_busy();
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
