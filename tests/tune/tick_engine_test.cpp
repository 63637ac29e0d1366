// The tick handler over the note queue on a virtual tick count, one thread
// playing both sides.
#include <gtest/gtest.h>

#include <vector>

#include "support/playback_status_probe.hpp"
#include "tune/player_fixtures.hpp"
#include "tune/startup_tune_fixture.hpp"
#include "tune/tick_engine.hpp"

namespace tvg {
namespace {

using test::kCompletionTick;
using test::kEndTick;

struct CountingWaker final : Waker {
  void notify() override { ++count; }
  int count = 0;
};

struct Playing {
  CountingWaker main_flow;
  NoteQueue queue{main_flow};
  TickEngine engine{queue};

  // The start-up tune queued and its playback begun.
  void begin_tune() {
    test::queue_text(queue, test::kStartUpTune);
    start_playback(queue);
    EXPECT_TRUE(engine.begin_if_started());
  }
};

TEST(TickEngine, TuneFollowsItsTimetableCompletesIn1596AndEndsIn2006) {
  Playing p;
  test::queue_text(p.queue, test::kStartUpTune);
  EXPECT_EQ(p.queue.notes.size(), 20U);
  start_playback(p.queue);
  ASSERT_TRUE(p.engine.begin_if_started());

  std::optional<std::uint64_t> first_completion;
  std::optional<std::uint64_t> busy_cleared;
  std::vector<std::uint64_t> wake_ticks;
  for (std::uint64_t tick = 0; tick <= kEndTick; ++tick) {
    const int wakes = p.main_flow.count;
    test::advance(p.engine, tick);
    if (p.main_flow.count != wakes) wake_ticks.push_back(tick);
    if (!busy_cleared) {
      EXPECT_EQ(p.engine.divisor(), test::scheduled_divisor(tick)) << tick;
    }
    if (!first_completion && p.queue.status.completion_reached()) first_completion = tick;
    if (!busy_cleared && !p.queue.status.busy()) busy_cleared = tick;
  }
  EXPECT_EQ(first_completion, kCompletionTick);
  EXPECT_EQ(busy_cleared, kEndTick);
  // The main flow is woken where the rule begins to hold again (the last
  // ticks of the F, of its gap, of the D, of the D's gap) and at the end;
  // never on the ticks between.
  EXPECT_EQ(wake_ticks, (std::vector<std::uint64_t>{kCompletionTick, 1608, 1956, 2005, kEndTick}));
  EXPECT_FALSE(p.engine.playing());
  EXPECT_EQ(p.queue.notes.waiting_count(), 0U);
  EXPECT_EQ(test::remaining_ticks(p.queue.status), 0U);
}

// A device with a buffer renders ahead of what is heard: what the main flow
// sees (the completion rule, busy, the remaining ticks) follows the heard
// tick, whatever the lead; the divisor follows the rendered one.
TEST(TickEngine, TheMainFlowFollowsTheHeardTickWhileRenderingRunsAhead) {
  for (const std::uint64_t lead : {1ULL, 58ULL, 400ULL}) {
    SCOPED_TRACE(lead);
    Playing p;
    p.begin_tune();

    std::optional<std::uint64_t> first_completion;
    std::optional<std::uint64_t> busy_cleared;
    for (std::uint64_t heard = 0; heard <= kEndTick && !busy_cleared; ++heard) {
      p.engine.render_to(heard + lead);
      if (heard + lead < kEndTick) {
        EXPECT_EQ(p.engine.divisor(), test::scheduled_divisor(heard + lead)) << heard;
      }
      p.engine.heard(heard);
      EXPECT_EQ(p.engine.next_heard_tick(), heard + 1);
      if (!first_completion && p.queue.status.completion_reached()) first_completion = heard;
      if (!p.queue.status.busy()) busy_cleared = heard;
      if (heard == 600) {
        EXPECT_EQ(test::remaining_ticks(p.queue.status), 680U - 600U) << "the second G as heard";
      }
    }
    EXPECT_EQ(first_completion, kCompletionTick);
    EXPECT_EQ(busy_cleared, kEndTick);
    EXPECT_FALSE(p.engine.playing());
  }
}

// Hearing never passes rendering, and a stop drops the unheard ticks.
TEST(TickEngine, HearingStopsAtTheLastRenderedTickAndAStopDropsTheRest) {
  Playing p;
  p.begin_tune();
  p.engine.render_to(700);
  p.engine.heard(5000);
  EXPECT_EQ(p.engine.next_heard_tick(), 701U);
  EXPECT_TRUE(p.queue.status.busy());

  p.engine.render_to(1700);
  p.engine.heard(900);
  request_stop(p.queue);
  EXPECT_TRUE(p.engine.service_stop());
  EXPECT_FALSE(p.engine.playing());
  EXPECT_FALSE(p.queue.status.busy());
  EXPECT_EQ(p.engine.divisor(), kSilentDivisor);
}

// What a device takes over from: entries rendered but not heard are not
// taken again, so going on from the next heard tick keeps the timetable.
TEST(TickEngine, GoingOnFromTheHeardTickKeepsTheTimetable) {
  Playing p;
  p.begin_tune();
  p.engine.render_to(1550);  // the lost device had rendered into the third F
  p.engine.heard(1490);      // and was heard into the second F's gap
  std::optional<std::uint64_t> first_completion;
  std::optional<std::uint64_t> busy_cleared;
  for (std::uint64_t tick = p.engine.next_heard_tick(); tick <= kEndTick + 1 && !busy_cleared; ++tick) {
    test::advance(p.engine, tick);
    if (tick < kEndTick) {
      EXPECT_EQ(p.engine.divisor(),
                tick <= 1550 ? test::scheduled_divisor(1550) : test::scheduled_divisor(tick))
          << tick;
    }
    if (!first_completion && p.queue.status.completion_reached()) first_completion = tick;
    if (!p.queue.status.busy()) busy_cleared = tick;
  }
  EXPECT_EQ(first_completion, kCompletionTick);
  EXPECT_EQ(busy_cleared, kEndTick);
}

TEST(TickEngine, NextChangeIsTheEntryEndOrTheTickTheRuleMayHold) {
  Playing p;
  p.begin_tune();
  EXPECT_EQ(p.engine.next_render_change_tick(), 0U);
  EXPECT_EQ(test::advance(p.engine, 0), 399U);                // eleven sounding entries wait
  EXPECT_EQ(test::advance(p.engine, 1512), kCompletionTick);  // the third F: only the D waits
  EXPECT_EQ(test::advance(p.engine, kCompletionTick), 1597U);
}

TEST(TickEngine, CompletionIsCountedEvenWhenTicksRunInABatch) {
  Playing p;
  p.begin_tune();
  test::advance(p.engine, kCompletionTick - 1);
  const std::uint32_t before = p.queue.status.completion_count();
  test::advance(p.engine, kCompletionTick + 3);  // past the one tick in which the rule held
  EXPECT_FALSE(p.queue.status.completion_reached());
  EXPECT_NE(p.queue.status.completion_count(), before);
}

// A one-tick entry meets the completion rule in its first tick: each
// playback, not only the first, wakes the main flow there, though the last
// tick of the one before held the rule too.
TEST(TickEngine, EveryPlaybackWakesTheMainFlowWhereItsRuleFirstHolds) {
  Playing p;
  for (int playback = 0; playback < 3; ++playback) {
    SCOPED_TRACE(playback);
    ASSERT_TRUE(p.queue.notes.append_entry(EntryKind::sounding, 1, 1000));
    start_playback(p.queue);
    ASSERT_TRUE(p.engine.begin_if_started());
    std::vector<std::uint64_t> wake_ticks;
    for (std::uint64_t tick = 0; p.engine.playing(); ++tick) {
      const int wakes = p.main_flow.count;
      test::advance(p.engine, tick);
      if (p.main_flow.count != wakes) wake_ticks.push_back(tick);
    }
    EXPECT_EQ(wake_ticks, (std::vector<std::uint64_t>{0, 1}));  // the rule, then the end
  }
}

TEST(TickEngine, FullQueueRefusesAnEntryUntilATickTakesOne) {
  Playing p;
  for (std::size_t i = 0; i < NoteRing::kCapacity; ++i) {
    ASSERT_TRUE(p.queue.notes.append_entry(EntryKind::sounding, 5, 1000));
  }
  EXPECT_TRUE(p.queue.notes.full());
  EXPECT_FALSE(p.queue.notes.append_entry(EntryKind::gap, 5, 18));
  EXPECT_EQ(p.queue.notes.size(), NoteRing::kCapacity);
  EXPECT_EQ(p.queue.notes.waiting_count(), NoteRing::kCapacity);

  start_playback(p.queue);
  p.engine.begin_if_started();
  const int wakes = p.main_flow.count;
  test::advance(p.engine, 0);
  EXPECT_EQ(p.main_flow.count, wakes + 1);  // a waiting producer is woken
  EXPECT_EQ(p.queue.notes.waiting_count(), NoteRing::kCapacity - 1);
  EXPECT_TRUE(p.queue.notes.append_entry(EntryKind::gap, 5, 18));
  EXPECT_TRUE(p.queue.notes.full());
}

TEST(TickEngine, StartWhileBusyChangesNothingAndNewEntriesFollowInTurn) {
  Playing p;
  p.queue.notes.append_entry(EntryKind::sounding, 3, 1000);
  p.queue.notes.append_entry(EntryKind::sounding, 2, 2000);
  start_playback(p.queue);
  ASSERT_TRUE(p.engine.begin_if_started());
  test::advance(p.engine, 1);
  p.queue.notes.append_entry(EntryKind::sounding, 1, 3000);
  start_playback(p.queue);
  EXPECT_FALSE(p.engine.begin_if_started());

  const std::uint16_t expected[] = {1000, 1000, 1000, 2000, 2000, 3000};
  for (std::uint64_t tick = 2; tick <= 5; ++tick) {
    test::advance(p.engine, tick);
    EXPECT_EQ(p.engine.divisor(), expected[tick]) << tick;
  }
  EXPECT_TRUE(p.queue.status.busy());
  test::advance(p.engine, 6);
  EXPECT_FALSE(p.queue.status.busy());
}

// The tick handler found the queue empty, but the main flow appended before
// the busy state was cleared: playback goes on, and beep keeps waiting.
TEST(TickEngine, EntryArrivingAsTheQueueRunsDryKeepsPlaybackBusy) {
  Playing p;
  p.queue.notes.append_entry(EntryKind::sounding, 1, 1000);
  start_playback(p.queue);
  EXPECT_FALSE(p.queue.status.try_finish());
  EXPECT_TRUE(p.queue.status.busy());
  p.queue.notes.take_entry();
  EXPECT_TRUE(p.queue.status.try_finish());
  EXPECT_FALSE(p.queue.status.busy());
}

TEST(TickEngine, StopMidNoteSilencesAndEmptiesEverything) {
  Playing p;
  p.begin_tune();
  test::advance(p.engine, 600);  // the second G sounds
  ASSERT_EQ(p.engine.divisor(), 3043);

  // Without a consumer attached the request is carried out at once.
  EXPECT_TRUE(p.queue.stop.done(request_stop(p.queue)));
  EXPECT_FALSE(p.queue.status.busy());
  EXPECT_EQ(p.queue.notes.size(), 0U);
  EXPECT_EQ(p.queue.notes.waiting_count(), 0U);
  EXPECT_EQ(test::remaining_ticks(p.queue.status), 0U);
  EXPECT_TRUE(p.engine.service_stop());
  EXPECT_FALSE(p.engine.playing());
  EXPECT_EQ(p.engine.divisor(), kSilentDivisor);
  EXPECT_FALSE(p.engine.service_stop());

  // A new playback starts again at tick 0.
  p.queue.notes.append_entry(EntryKind::sounding, 2, 1234);
  start_playback(p.queue);
  ASSERT_TRUE(p.engine.begin_if_started());
  EXPECT_EQ(p.engine.next_tick(), 0U);
  test::advance(p.engine, 0);
  EXPECT_EQ(p.engine.divisor(), 1234);
}

TEST(TickEngine, StopWhenNothingPlaysIsHarmless) {
  Playing p;
  EXPECT_TRUE(p.queue.stop.done(request_stop(p.queue)));
  EXPECT_TRUE(p.engine.service_stop());
  EXPECT_FALSE(p.queue.status.busy());
  EXPECT_TRUE(p.queue.status.completion_reached());
}

}  // namespace
}  // namespace tvg
