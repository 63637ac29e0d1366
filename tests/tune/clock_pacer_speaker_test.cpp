// The clock pacer with a tone generator (the speaker) on a virtual clock, in
// one thread: each new divisor is handed to the generator at the very
// instant its tick begins, once, and silence (divisor 18) is handed when the
// tone ends, at the end of playback and at a stop; nothing is handed while
// nothing changes.
#include "tune/clock_pacer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tune/music_interpreter.hpp"
#include "tune/player_fixtures.hpp"
#include "tune/startup_tune_fixture.hpp"
#include "tune/tick_time.hpp"
#include "tune/tone_loop.hpp"

namespace tvg {
namespace {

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
  ToneLoop loop{engine, pacer, pacer};
  std::uint64_t tick_zero = 0;

  // Queues `text` and starts its playback; tick 0 begins now.
  void play(const std::string& text) {
    MusicInterpreter interpreter;
    MusicReader reader(text);
    ASSERT_TRUE(interpreter.run(reader, queue).text_read);
    queue.start_playback();
    tick_zero = clock.now_ns();
  }
  // One turn of the thread: its sleep ends at its deadline, then a pass.
  bool pass() {
    clock.end_sleep();
    return loop.pass(clock);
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
    (void)rig.queue.request_stop();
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
