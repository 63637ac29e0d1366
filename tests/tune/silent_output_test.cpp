// The silent output: the clock pacer run by its own thread on the monotonic
// clock, woken through the signal hub's wait port. The pacer itself, in
// virtual time, is clock_pacer_test's.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "platform/audio_silent.hpp"
#include "platform/signals.hpp"
#include "tune/player_fixtures.hpp"
#include "tune/tick_time.hpp"
#include "tune/tune_player.hpp"

namespace tvg {
namespace {

struct SilentPlayer {
  SignalHub signals;
  TunePlayer player{signals, [](NoteQueue& queue) { return std::make_unique<SilentToneOutput>(queue); }};
};

std::uint64_t ns_since(std::chrono::steady_clock::time_point start) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
}

// The one test of the tune's time in real time: a short piece.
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
