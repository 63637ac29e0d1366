// play_music, the busy wait and stop_music as the main flow meets them, in
// one thread: each wait of the player runs the output one tick at a time
// until the queue wakes the main flow, so every result names its tick.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tune/player_fixtures.hpp"
#include "tune/startup_tune_fixture.hpp"
#include "tune/tune_player.hpp"

namespace tvg {
namespace {

using test::LoopedPlayer;

// Runs of equal divisors, as (divisor, ticks).
std::vector<std::pair<std::uint16_t, int>> runs_of(const std::vector<std::uint16_t>& divisors) {
  std::vector<std::pair<std::uint16_t, int>> runs;
  for (const std::uint16_t divisor : divisors) {
    if (runs.empty() || runs.back().first != divisor) runs.emplace_back(divisor, 0);
    ++runs.back().second;
  }
  return runs;
}

TEST(TunePlayer, StartUpTuneReturnsInTick1596AndBeepWaitsUntilTick2006) {
  LoopedPlayer p;
  p.player.play_music(test::kStartUpTune);
  EXPECT_EQ(p.output->last_tick(), test::kCompletionTick);
  EXPECT_TRUE(test::music_busy(p.player));
  // The rest of the tune is left to sound: the third F's gap and the D.
  EXPECT_EQ(test::queue_of(p.player).notes.size(), 3U);

  p.player.wait_while_music_busy();
  EXPECT_EQ(p.output->last_tick(), test::kEndTick);
  EXPECT_FALSE(test::music_busy(p.player));
  EXPECT_EQ(test::settings_of(p.player),
            (MusicSettings{180, 2, 2, Articulation::normal, PlaybackMode::foreground}));

  // Every tick sounded its timetable's divisor; tick 0 took the first entry,
  // so all twenty were queued before playback began.
  const auto& divisors = p.output->ticks().divisors();
  ASSERT_EQ(divisors.size(), test::kEndTick);
  for (std::uint32_t tick = 0; tick < test::kEndTick; ++tick) {
    ASSERT_EQ(divisors[tick], test::scheduled_divisor(tick)) << "tick " << tick;
  }
}

// A device renders ticks in blocks, so the main flow wakes after the block:
// the rule held in tick 1596 only (the F's gap follows), yet that is enough.
TEST(TunePlayer, WaitThatWakesAfterABlockOfTicksStillSeesARuleThatHeldForOneTick) {
  LoopedPlayer p(test::LoopedOutput::Pace::four_ticks_per_pass);
  p.player.play_music(test::kStartUpTune);
  EXPECT_EQ(p.output->last_tick(), test::kCompletionTick + 3);  // the block of ticks 1596 to 1599
  EXPECT_FALSE(test::queue_of(p.player).status.completion_reached());
}

TEST(TunePlayer, LongerTextThanTheQueueWaitsForRoomAndSoundsEachNoteOnce) {
  LoopedPlayer p;
  std::string text = "T120 L64 P64";
  for (int i = 0; i < 25; ++i) text += "C";
  p.player.play_music(text);
  p.player.wait_while_music_busy();

  // One silent 18-tick pause, then 25 notes of 15 ticks, each with its
  // one-tick gap: no note sounds twice, and the queue never ran dry.
  std::vector<std::pair<std::uint16_t, int>> expected{{18, 18}};
  for (int i = 0; i < 25; ++i) {
    expected.emplace_back(1139, 15);
    expected.emplace_back(18, 1);
  }
  EXPECT_EQ(runs_of(p.output->ticks().divisors()), expected);
}

TEST(TunePlayer, BackgroundReturnsAtOnceAndALaterEmptyCallWaitsForIt) {
  LoopedPlayer p;
  p.player.play_music("MB T120 L8 O4 CDE");
  EXPECT_EQ(p.waits.waits(), 0);
  EXPECT_EQ(p.output->last_tick(), -1);
  EXPECT_EQ(test::queue_of(p.player).notes.size(), 6U);

  // C 0-129, gap 130-147, D 148-277: the rule holds in D's last tick.
  p.player.play_music("MF");
  EXPECT_EQ(p.output->last_tick(), 277);
}

TEST(TunePlayer, EmptyTextReturnsAtOnceWhenNothingPlays) {
  LoopedPlayer p;
  p.player.play_music("");
  EXPECT_EQ(p.waits.waits(), 0);
  EXPECT_FALSE(test::music_busy(p.player));
  EXPECT_EQ(test::queue_of(p.player).notes.size(), 0U);
}

TEST(TunePlayer, BadStringRaisesAndLeavesEarlierEntriesUnplayed) {
  LoopedPlayer p;
  try {
    p.player.play_music("C D ,");
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number, 5);
  }
  EXPECT_EQ(test::queue_of(p.player).notes.size(), 4U);
  EXPECT_FALSE(test::music_busy(p.player));
}

TEST(TunePlayer, TerminationSignalEndsTheTuneWaitAndTheBeepWait) {
  for (const bool beep : {false, true}) {
    SCOPED_TRACE(beep ? "beep" : "play_music");
    LoopedPlayer p;
    p.waits.deliver_before_tick(100, 15);
    try {
      if (beep) {
        p.player.play_music("MB" + test::kStartUpTune);
        p.player.wait_while_music_busy();
      } else {
        p.player.play_music(test::kStartUpTune);
      }
      ADD_FAILURE() << "the wait did not end";
    } catch (const TerminationSignal& signal) {
      EXPECT_EQ(signal.signo, 15);
    }
    EXPECT_EQ(p.output->last_tick(), 99);
    EXPECT_TRUE(test::music_busy(p.player));
  }
}

TEST(TunePlayer, StopMusicIsAcknowledgedByTheAudioSideAndSilencesAtOnce) {
  LoopedPlayer p;
  p.player.play_music("MB" + test::kStartUpTune);
  while (p.output->last_tick() < 600) ASSERT_TRUE(p.output->pass());
  ASSERT_EQ(p.output->engine().divisor(), 3043);  // the second G sounds

  p.player.stop_music();
  EXPECT_EQ(p.output->last_tick(), 600) << "no tick runs between the request and the stop";
  EXPECT_FALSE(test::music_busy(p.player));
  EXPECT_EQ(test::queue_of(p.player).notes.size(), 0U);
  EXPECT_EQ(p.output->engine().divisor(), kSilentDivisor);
  EXPECT_FALSE(p.output->engine().playing());
  const int waits = p.waits.waits();
  p.player.wait_while_music_busy();  // a later beep does not wait
  EXPECT_EQ(p.waits.waits(), waits);
  p.player.stop_music();  // with nothing playing: the sleeping output is woken to acknowledge it
  EXPECT_FALSE(test::music_busy(p.player));
}

TEST(TunePlayer, InitMusicRestoresDefaultsAndStops) {
  test::LoopWaits waits;
  TunePlayer player(waits, nullptr);  // no output: nothing consumes the queue
  player.play_music("MB T200 O3 L16 MS C");
  EXPECT_TRUE(test::music_busy(player));
  EXPECT_NE(test::settings_of(player), MusicSettings{});
  player.init_music();
  EXPECT_EQ(test::settings_of(player), MusicSettings{});
  EXPECT_FALSE(test::music_busy(player));
  EXPECT_EQ(test::queue_of(player).notes.size(), 0U);
}

}  // namespace
}  // namespace tvg
