// The clock pacer on a virtual clock, in one thread: first alone, keeping
// the tune's time (the silent output, the takeover of a lost device); then
// with a tone generator (the speaker), to which each new divisor is handed
// at the very instant its tick begins, once, and silence (divisor 18) when
// the tone ends, at the end of playback and at a stop; nothing is handed
// while nothing changes.
#include "tune/clock_pacer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/playback_status_probe.hpp"
#include "tune/player_fixtures.hpp"
#include "tune/startup_tune_fixture.hpp"
#include "tune/tick_time.hpp"
#include "tune/tone_loop.hpp"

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
  EXPECT_FALSE(test::music_busy(p.player));
  EXPECT_EQ(test::queue_of(p.player).notes.size(), 0U);
  EXPECT_EQ(test::remaining_ticks(test::queue_of(p.player).status), 0U);

  // Two notes of 6 ticks: the rule holds in the first one's last tick.
  p.player.play_music("MF T255 L64 CC");
  EXPECT_EQ(p.clock().now_ns() - stopped_at, tick_start_ns(5));
  p.player.wait_while_music_busy();
  EXPECT_EQ(p.clock().now_ns() - stopped_at, tick_start_ns(12));
}

// The takeover of a device lost mid-tune: it had rendered into the third F
// and was heard into the second F's gap. The pacer goes on from the next
// heard tick, so the completion and the end come when the timetable says,
// counted from the lost device's tick 0.
TEST(ClockPacer, TakeoverGoesOnFromTheTickHeardLast) {
  NoteQueue queue;
  TickEngine engine{queue};
  test::queue_text(queue, test::kStartUpTune);
  start_playback(queue);
  ASSERT_TRUE(engine.begin_if_started());
  engine.render_to(1550);
  engine.heard(1490);

  test::VirtualClock clock;
  const std::uint64_t tick_zero = clock.now_ns() - tick_start_ns(1491);
  ClockPacer pacer(engine);
  ASSERT_TRUE(pacer.begin(clock));
  std::optional<std::uint64_t> completion_ns;
  while (engine.playing()) {
    ASSERT_TRUE(pacer.play(clock));
    if (!completion_ns && queue.status.completion_reached()) completion_ns = clock.now_ns();
    clock.end_sleep();
  }
  EXPECT_EQ(completion_ns, tick_zero + tick_start_ns(test::kCompletionTick));
  EXPECT_EQ(clock.now_ns(), tick_zero + tick_start_ns(test::kEndTick));
}

struct Handed {
  std::uint64_t tick;  // the tick whose start is the instant it was handed
  std::uint16_t divisor;
  friend bool operator==(const Handed&, const Handed&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Handed& h) {
    return out << "{tick " << h.tick << ", divisor " << h.divisor << "}";
  }
};

// A generator that notes each divisor with the clock's time.
class RecordingGenerator final : public ToneGenerator {
 public:
  explicit RecordingGenerator(test::VirtualClock& clock) : clock_(clock) {}
  void sound(std::uint16_t divisor) override { handed_.push_back({clock_.now_ns(), divisor}); }

  struct Call {
    std::uint64_t ns;
    std::uint16_t divisor;
  };
  const std::vector<Call>& calls() const { return handed_; }

 private:
  test::VirtualClock& clock_;
  std::vector<Call> handed_;
};

// The pacer under the loop every output runs, with no consumer attached to
// the queue (a stop is then done by the main flow at once).
struct SpeakerRig {
  NoteQueue queue;
  TickEngine engine{queue};
  test::VirtualClock clock;
  RecordingGenerator generator{clock};
  ClockPacer pacer{engine, &generator};
  ToneLoop loop{engine, pacer};
  std::uint64_t tick_zero = 0;

  // Queues `text` and starts its playback; tick 0 begins now.
  void play(const std::string& text) {
    test::queue_text(queue, text);
    start_playback(queue);
    tick_zero = clock.now_ns();
  }
  // One turn of the thread: its sleep ends at its deadline, then a pass.
  bool pass() {
    clock.end_sleep();
    return loop.pass(clock) != ToneLoop::Pass::idle;
  }
  // Passes until the loop has nothing to do.
  void run_until_idle() {
    for (int passes = 0; passes < 100'000; ++passes) {
      if (!pass()) return;
    }
    ADD_FAILURE() << "the loop never went idle";
  }
  // Passes until the thread's next wake lies beyond the start of `tick`,
  // then one pass that wakes at that start.
  void run_into_tick(std::uint64_t tick) {
    const std::uint64_t at = tick_zero + tick_start_ns(tick);
    while (engine.next_tick() == 0 || clock.deadlines().empty() || clock.deadlines().back() <= at) {
      if (!pass()) {
        ADD_FAILURE() << "idle before tick " << tick;
        return;
      }
    }
    clock.oversleep_to(at);
    (void)pass();
  }
  // What was handed, as ticks from tick 0; a call off a tick's start shows
  // as a tick of UINT64_MAX.
  std::vector<Handed> handed() const {
    std::vector<Handed> out;
    for (const auto& call : generator.calls()) {
      const std::uint64_t tick = tick_at_ns(call.ns - tick_zero);
      const bool on_start = call.ns == tick_zero + tick_start_ns(tick);
      out.push_back({on_start ? tick : UINT64_MAX, call.divisor});
    }
    return out;
  }
};

TEST(ClockPacerWithGenerator, StartUpTuneChangesTheToneAtEachBoundaryOnceAndEndsSilent) {
  SpeakerRig rig;
  rig.play(test::kStartUpTune);
  rig.run_until_idle();
  // The timetable's entries where the divisor differs from the one before:
  // the opening pauses, and the pauses after the E-flat's gap, hand nothing.
  std::vector<Handed> expected;
  std::uint16_t sounding = kSilentDivisor;
  for (const auto& entry : test::kStartUpSchedule) {
    if (entry.divisor != sounding) expected.push_back({entry.begin_tick, entry.divisor});
    sounding = entry.divisor;
  }
  ASSERT_EQ(expected.back(), (Handed{1957, kSilentDivisor})) << "the fixture's last entry is the D's gap";
  EXPECT_EQ(rig.handed(), expected);
  EXPECT_FALSE(rig.engine.playing());
  EXPECT_EQ(rig.clock.now_ns() - rig.tick_zero, tick_start_ns(test::kEndTick))
      << "the end comes by the clock";
  // Idle: passes that find nothing to do hand nothing.
  EXPECT_FALSE(rig.pass());
  EXPECT_EQ(rig.handed().size(), expected.size());
}

TEST(ClockPacerWithGenerator, HandsOnlyChangesAndSilenceWhenTheLastToneEnds) {
  // At tempo 255 and length 64 a note sounds 6 ticks with no gap entry; a
  // pause lasts 7.
  const struct {
    const char* name;
    std::string text;
    std::vector<Handed> expected;
  } cases[] = {
      {"pauses only", "T255 P64 P64 P8", {}},
      {"the same note twice is one tone", "T255 L64 o2 GG", {{0, 3043}, {12, kSilentDivisor}}},
      {"two notes", "T255 L64 o2 G E-", {{0, 3043}, {6, 3836}, {12, kSilentDivisor}}},
      {"a pause between",
       "T255 L64 o2 G P64 G",
       {{0, 3043}, {6, kSilentDivisor}, {13, 3043}, {19, kSilentDivisor}}},
      {"a pause first", "T255 L64 P64 o2 G", {{7, 3043}, {13, kSilentDivisor}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpeakerRig rig;
    rig.play(c.text);
    rig.run_until_idle();
    EXPECT_EQ(rig.handed(), c.expected);
  }
}

TEST(ClockPacerWithGenerator, StopSilencesAtOnceAndOnlyWhenATonesounds) {
  const struct {
    const char* name;
    std::uint64_t stop_in_tick;
    std::vector<Handed> expected_before;
    bool silence_handed;
  } cases[] = {
      {"in the second G", 600, {{498, 3043}, {583, kSilentDivisor}, {595, 3043}}, true},
      {"in the first G's gap", 590, {{498, 3043}, {583, kSilentDivisor}}, false},
      {"in the opening pause", 100, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpeakerRig rig;
    rig.play(test::kStartUpTune);
    rig.run_into_tick(c.stop_in_tick);
    ASSERT_EQ(rig.handed(), c.expected_before);
    // The main flow's stop cuts the sleep short, now.
    rig.clock.cut_sleep_short();
    const std::uint64_t stopped_at = rig.clock.now_ns();
    (void)request_stop(rig.queue);
    rig.run_until_idle();
    ASSERT_EQ(rig.generator.calls().size(), c.expected_before.size() + (c.silence_handed ? 1 : 0));
    if (c.silence_handed) {
      EXPECT_EQ(rig.generator.calls().back().divisor, kSilentDivisor);
      EXPECT_EQ(rig.generator.calls().back().ns, stopped_at);
    }
    EXPECT_FALSE(rig.engine.playing());
  }
}

TEST(ClockPacerWithGenerator, LateWakeHandsTheToneOfNowNotTheOnesItMissed) {
  SpeakerRig rig;
  rig.play(test::kStartUpTune);
  ASSERT_TRUE(rig.pass());  // begins the playback
  ASSERT_TRUE(rig.pass());  // tick 0, then a sleep until tick 399
  // The thread wakes within the E-flat, having slept through the three Gs.
  rig.clock.oversleep_to(rig.tick_zero + tick_start_ns(1100) + 5);
  ASSERT_TRUE(rig.pass());
  ASSERT_EQ(rig.generator.calls().size(), 1U);
  EXPECT_EQ(rig.generator.calls()[0].divisor, 3836);
  EXPECT_EQ(rig.generator.calls()[0].ns, rig.tick_zero + tick_start_ns(1100) + 5);
  EXPECT_EQ(rig.clock.deadlines().back(), rig.tick_zero + tick_start_ns(1137))
      << "then on the timetable again";
}

TEST(ClockPacerWithGenerator, NextPlaybackCountsFromItsOwnTickZero) {
  SpeakerRig rig;
  rig.play("T255 L64 o2 G");
  rig.run_until_idle();
  ASSERT_EQ(rig.handed(), (std::vector<Handed>{{0, 3043}, {6, kSilentDivisor}}));
  rig.clock.oversleep_to(rig.clock.now_ns() + 123'456'789);  // idle a while
  rig.clock.end_sleep();
  const std::size_t first = rig.generator.calls().size();
  rig.play("T255 L64 P64 o2 E-");
  rig.run_until_idle();
  const std::vector<Handed> all = rig.handed();
  const std::vector<Handed> second(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
  EXPECT_EQ(second, (std::vector<Handed>{{7, 3836}, {13, kSilentDivisor}}));
}

}  // namespace
}  // namespace tvg
