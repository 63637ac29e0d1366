// The loop a tone thread runs, over a device that records what it is asked:
// a playback's begin, play and discard in turn, a stop that drops the
// device's sound, and a loop over another device taking the playback of a
// lost one over.
#include "tune/tone_loop.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tune/player_fixtures.hpp"

namespace tvg {
namespace {

// Runs one tick per play; lost (false) at a chosen call.
class RecordingDevice final : public ToneDevice {
 public:
  RecordingDevice(TickEngine& engine, std::string name, std::vector<std::string>& log)
      : engine_(engine), name_(std::move(name)), log_(log) {}

  bool begin(DeviceWaits&) override {
    log_.push_back(name_ + " begin at " + std::to_string(engine_.next_tick()));
    return !lose_at_begin;
  }
  bool play(DeviceWaits&) override {
    if (lose_at_tick && engine_.next_tick() == *lose_at_tick) {
      log_.push_back(name_ + " lost at " + std::to_string(engine_.next_tick()));
      return false;
    }
    test::advance(engine_, engine_.next_tick());
    ++plays;
    return true;
  }
  void discard(DeviceWaits&) override { log_.push_back(name_ + " discard"); }

  bool lose_at_begin = false;
  std::optional<std::uint64_t> lose_at_tick;
  int plays = 0;

 private:
  TickEngine& engine_;
  std::string name_;
  std::vector<std::string>& log_;
};

struct Loop {
  Loop() {
    // Three entries, 2 + 3 + 2 ticks: the playback ends in tick 7.
    queue.notes.append_entry(EntryKind::sounding, 2, 1000);
    queue.notes.append_entry(EntryKind::gap, 3, 18);
    queue.notes.append_entry(EntryKind::sounding, 2, 2000);
  }
  // Passes of `on` until it has nothing to do, or its device is lost; at
  // most `limit`. The last pass's outcome.
  ToneLoop::Pass run(ToneLoop& on, int limit = 100) {
    ToneLoop::Pass pass = ToneLoop::Pass::busy;
    for (int passes = 0; passes < limit && pass == ToneLoop::Pass::busy; ++passes) pass = on.pass(clock);
    return pass;
  }

  NoteQueue queue;
  TickEngine engine{queue};
  std::vector<std::string> log;
  RecordingDevice device{engine, "device", log};
  RecordingDevice takeover{engine, "takeover", log};
  test::VirtualClock clock;
  ToneLoop loop{engine, device};
  ToneLoop takeover_loop{engine, takeover};
};

TEST(ToneLoop, IdleUntilStartedThenBeginPlayAndDiscardInTurn) {
  Loop l;
  EXPECT_EQ(l.loop.pass(l.clock), ToneLoop::Pass::idle) << "nothing started: the thread may sleep";
  start_playback(l.queue);
  EXPECT_EQ(l.run(l.loop), ToneLoop::Pass::idle);
  EXPECT_EQ(l.log, (std::vector<std::string>{"device begin at 0", "device discard"}));
  EXPECT_EQ(l.device.plays, 8);  // ticks 0 to 7, the last finding the queue empty
  EXPECT_FALSE(l.queue.status.busy());
  EXPECT_EQ(l.loop.pass(l.clock), ToneLoop::Pass::idle);
}

TEST(ToneLoop, StopDropsTheDevicesSoundAndNothingIsPlayedOut) {
  Loop l;
  start_playback(l.queue);
  ASSERT_EQ(l.loop.pass(l.clock), ToneLoop::Pass::busy);  // begin
  ASSERT_EQ(l.loop.pass(l.clock), ToneLoop::Pass::busy);  // tick 0
  request_stop(l.queue);
  EXPECT_EQ(l.loop.pass(l.clock), ToneLoop::Pass::idle) << "after the stop the loop is idle";
  EXPECT_EQ(l.log, (std::vector<std::string>{"device begin at 0", "device discard"}));
  EXPECT_EQ(l.device.plays, 1);
  EXPECT_FALSE(l.queue.status.busy());
}

// The lost device's loop says so and touches nothing more (its thread drops
// and closes the device); the takeover's loop goes on from the next tick.
TEST(ToneLoop, LostDeviceHandsThePlaybackOnAtItsNextTick) {
  struct Case {
    const char* name;
    bool lose_at_begin;
    std::optional<std::uint64_t> lose_at_tick;
    std::vector<std::string> log;
    int device_plays;
  };
  const Case cases[] = {
      {"lost_at_begin", true, {}, {"device begin at 0", "takeover begin at 0", "takeover discard"}, 0},
      {"lost_mid_tune",
       false,
       3,
       {"device begin at 0", "device lost at 3", "takeover begin at 3", "takeover discard"},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loop l;
    l.device.lose_at_begin = c.lose_at_begin;
    l.device.lose_at_tick = c.lose_at_tick;
    start_playback(l.queue);
    ASSERT_EQ(l.run(l.loop), ToneLoop::Pass::lost);
    l.takeover_loop.take_over(l.clock);
    EXPECT_EQ(l.run(l.takeover_loop), ToneLoop::Pass::idle);
    EXPECT_EQ(l.log, c.log);
    EXPECT_EQ(l.device.plays, c.device_plays);
    EXPECT_EQ(l.device.plays + l.takeover.plays, 8) << "every tick ran once";

    // The next playback goes to the takeover too.
    l.log.clear();
    l.queue.notes.append_entry(EntryKind::sounding, 1, 3000);
    start_playback(l.queue);
    l.run(l.takeover_loop);
    EXPECT_EQ(l.log, (std::vector<std::string>{"takeover begin at 0", "takeover discard"}));
  }
}

}  // namespace
}  // namespace tvg
