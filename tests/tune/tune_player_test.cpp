// play_music, the busy wait and stop_music as the main flow meets them; the
// test runs the audio thread's ticks itself, one at a time.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tune/player_fixtures.hpp"
#include "tune/startup_tune_fixture.hpp"
#include "tune/tune_player.hpp"

namespace tvg {
namespace {

using test::eventually;
using test::FlowThread;
using test::SteppedOutput;

struct SteppedPlayer {
  test::FakeInterrupts interrupts;
  SteppedOutput* output = nullptr;
  TunePlayer player{interrupts, [this](NoteQueue& queue) {
                      auto stepped = std::make_unique<SteppedOutput>(queue);
                      output = stepped.get();
                      return stepped;
                    }};
};

TEST(TunePlayer, StartUpTuneReturnsInTick1596AndBeepWaitsUntilTick2006) {
  SteppedPlayer p;
  std::atomic<std::int64_t> returned_in{-1};
  std::atomic<std::int64_t> beep_in{-1};
  FlowThread flow([&] {
    p.player.play_music(test::kStartUpTune);
    returned_in.store(p.output->last_tick());
    p.player.wait_while_music_busy();
    beep_in.store(p.output->last_tick());
  });

  // All twenty entries are queued before playback starts.
  ASSERT_TRUE(eventually([&] { return p.player.music_busy(); }));
  EXPECT_EQ(p.player.queue().size(), 20U);
  EXPECT_EQ(p.output->last_tick(), -1);

  for (std::int64_t tick = 0; tick < test::kCompletionTick; ++tick) {
    p.output->step();
    ASSERT_EQ(returned_in.load(), -1) << "returned in tick " << tick;
  }
  p.output->step();
  ASSERT_TRUE(eventually([&] { return returned_in.load() != -1; }));
  EXPECT_EQ(returned_in.load(), test::kCompletionTick);

  p.output->step_to(test::kEndTick - 1);
  EXPECT_EQ(beep_in.load(), -1);
  EXPECT_TRUE(p.player.music_busy());
  p.output->step();
  ASSERT_TRUE(flow.finish());
  EXPECT_FALSE(flow.error());
  EXPECT_EQ(beep_in.load(), test::kEndTick);
  EXPECT_EQ(p.player.settings(), (MusicSettings{180, 2, 2, Articulation::normal, PlaybackMode::foreground}));
}

TEST(TunePlayer, LongerTextThanTheQueueWaitsForRoomAndSoundsEachNoteOnce) {
  SteppedPlayer p;
  std::string text = "T120 L64 P64";
  for (int i = 0; i < 25; ++i) text += "C";
  const std::size_t entry_count = 51;
  FlowThread flow([&] { p.player.play_music(text); });
  ASSERT_TRUE(eventually([&] { return p.player.music_busy(); }));
  EXPECT_TRUE(p.player.queue().full());  // playback starts when the queue first fills

  // Runs of equal divisor, one tick per step; each step waits until the
  // main flow has refilled the queue, so it never runs dry. Divisors
  // alternate, so each run is one entry.
  std::vector<std::pair<std::uint16_t, int>> runs;
  while (p.output->engine().playing() || p.player.music_busy()) {
    ASSERT_TRUE(eventually(
        [&] { return p.player.queue().full() || runs.size() + p.player.queue().size() == entry_count; }));
    p.output->step();
    if (!p.output->engine().playing()) break;
    const std::uint16_t divisor = p.output->engine().divisor();
    if (runs.empty() || runs.back().first != divisor) runs.emplace_back(divisor, 0);
    ++runs.back().second;
  }
  ASSERT_TRUE(flow.finish());
  EXPECT_FALSE(flow.error());
  std::vector<std::pair<std::uint16_t, int>> expected{{18, 18}};
  for (int i = 0; i < 25; ++i) {
    expected.emplace_back(1139, 15);
    expected.emplace_back(18, 1);
  }
  EXPECT_EQ(runs, expected);
}

TEST(TunePlayer, BackgroundReturnsAtOnceAndALaterEmptyCallWaitsForIt) {
  SteppedPlayer p;
  std::atomic<bool> background_returned{false};
  std::atomic<std::int64_t> foreground_in{-1};
  FlowThread flow([&] {
    p.player.play_music("MB T120 L8 O4 CDE");
    background_returned.store(true);
    p.player.play_music("MF");
    foreground_in.store(p.output->last_tick());
  });
  ASSERT_TRUE(eventually([&] { return background_returned.load(); }));
  EXPECT_EQ(p.output->last_tick(), -1);
  EXPECT_EQ(p.player.queue().size(), 6U);

  // C 0-129, gap 130-147, D 148-277: the rule holds in D's last tick.
  p.output->step_to(276);
  EXPECT_EQ(foreground_in.load(), -1);
  p.output->step();
  ASSERT_TRUE(flow.finish());
  EXPECT_FALSE(flow.error());
  EXPECT_EQ(foreground_in.load(), 277);
}

TEST(TunePlayer, EmptyTextReturnsAtOnceWhenNothingPlays) {
  SteppedPlayer p;
  p.player.play_music("");
  EXPECT_FALSE(p.player.music_busy());
  EXPECT_EQ(p.player.queue().size(), 0U);
}

TEST(TunePlayer, BadStringRaisesAndLeavesEarlierEntriesUnplayed) {
  SteppedPlayer p;
  try {
    p.player.play_music("C D ,");
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number, 5);
  }
  EXPECT_EQ(p.player.queue().size(), 4U);
  EXPECT_FALSE(p.player.music_busy());
}

TEST(TunePlayer, TerminationSignalEndsTheTuneWaitAndTheBeepWait) {
  for (const bool beep : {false, true}) {
    SCOPED_TRACE(beep ? "beep" : "play_music");
    SteppedPlayer p;
    if (beep) p.player.play_music("MB" + test::kStartUpTune);
    FlowThread flow([&] {
      if (beep) {
        p.player.wait_while_music_busy();
      } else {
        p.player.play_music(test::kStartUpTune);
      }
    });
    ASSERT_TRUE(eventually([&] { return p.player.music_busy(); }));
    p.interrupts.deliver(15);
    ASSERT_TRUE(flow.finish());
    ASSERT_TRUE(flow.error());
    try {
      std::rethrow_exception(flow.error());
    } catch (const TerminationSignal& signal) {
      EXPECT_EQ(signal.signo, 15);
    }
  }
}

TEST(TunePlayer, StopMusicIsAcknowledgedByTheAudioSideAndSilencesAtOnce) {
  SteppedPlayer p;
  p.player.play_music("MB" + test::kStartUpTune);
  p.output->step_to(600);  // the second G sounds
  ASSERT_EQ(p.output->engine().divisor(), 3043);

  FlowThread flow([&] { p.player.stop_music(); });
  // stop_music waits for the audio side to carry it out.
  while (!flow.done()) p.output->step();
  ASSERT_TRUE(flow.finish());
  EXPECT_FALSE(p.player.music_busy());
  EXPECT_EQ(p.player.queue().size(), 0U);
  EXPECT_EQ(p.output->engine().divisor(), kSilentDivisor);
  EXPECT_FALSE(p.output->engine().playing());
  p.player.wait_while_music_busy();  // a later beep does not wait
}

TEST(TunePlayer, InitMusicRestoresDefaultsAndStops) {
  test::FakeInterrupts interrupts;
  TunePlayer player(interrupts, nullptr);  // no output: nothing consumes the queue
  player.play_music("MB T200 O3 L16 MS C");
  EXPECT_TRUE(player.music_busy());
  EXPECT_NE(player.settings(), MusicSettings{});
  player.init_music();
  EXPECT_EQ(player.settings(), MusicSettings{});
  EXPECT_FALSE(player.music_busy());
  EXPECT_EQ(player.queue().size(), 0U);
}

}  // namespace
}  // namespace tvg
