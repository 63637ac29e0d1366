// The threaded output on real threads and the monotonic clock, over a
// scripted device that keeps time like the pacer and, at a chosen point,
// is lost or makes a call that hangs until the test lets it return: the
// tune keeps its time on the output's own pacer, a stop or the end waits for
// no hung call, and a hung device thread, once its call returns, closes its
// device and touches nothing else.
#include "platform/sound/threaded_tone_output.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tune/clock_pacer.hpp"
#include "tune/music_interpreter.hpp"
#include "tune/player_fixtures.hpp"
#include "tune/tick_time.hpp"
#include "tune/tune_player.hpp"

namespace tvg {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Seven notes and their gaps, about 0.4 s.
constexpr const char* kSevenNotes = "T255 L16 CDEFGAB";

// How long `text` plays, from its entries.
Clock::duration nominal_length(const std::string& text) {
  NoteRing ring;
  MusicInterpreter interpreter;
  MusicReader reader(text);
  (void)interpreter.run(reader, ring);
  std::uint64_t ticks = 0;
  while (const auto entry = ring.take_entry()) ticks += entry->duration;
  return std::chrono::nanoseconds(tick_start_ns(ticks));
}

// The main flow's waits, each bounded: a wake that does not come within
// three seconds fails the test instead of hanging it.
class BoundedWaits final : public WaitPort {
 public:
  void notify() override {
    const std::lock_guard lock(mutex_);
    woken_ = true;
    changed_.notify_all();
  }
  void throw_if_terminating() override {}
  void wait() override {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, 3s, [this] { return woken_; }))
      throw std::logic_error("the main flow waits for a wake that does not come");
    woken_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool woken_ = false;
};

// What the scripted device does and what it went through. Shared with the
// device thread, which may outlive the test's output.
struct Script {
  enum class Trouble { none, hang_in_open, hang_in_play, lost_in_play };
  Trouble trouble = Trouble::none;
  int at_play = 3;  // the play that the trouble comes in

  void note(const std::string& event) {
    const std::lock_guard lock(mutex);
    log.push_back(event);
  }
  std::vector<std::string> events() {
    const std::lock_guard lock(mutex);
    return log;
  }
  // The hung call: returns once the test releases it.
  void hang() {
    hanging.store(true);
    while (!released.load()) std::this_thread::sleep_for(1ms);
    note("returned");
  }

  std::atomic<bool> hanging{false};
  std::atomic<bool> released{false};
  std::mutex mutex;
  std::vector<std::string> log;
};

class ScriptedDevice final : public ToneDevice {
 public:
  ScriptedDevice(TickEngine& engine, std::shared_ptr<Script> script)
      : pacer_(engine), script_(std::move(script)), thread_(std::this_thread::get_id()) {}
  ~ScriptedDevice() override {
    script_->note(std::this_thread::get_id() == thread_ ? "closed" : "closed on another thread");
  }
  ScriptedDevice(const ScriptedDevice&) = delete;
  ScriptedDevice& operator=(const ScriptedDevice&) = delete;

  bool begin(DeviceWaits& waits) override {
    script_->note("begin");
    return pacer_.begin(waits);
  }
  bool play(DeviceWaits& waits) override {
    if (++plays_ == script_->at_play) {
      if (script_->trouble == Script::Trouble::lost_in_play) {
        script_->note("lost");
        return false;
      }
      if (script_->trouble == Script::Trouble::hang_in_play) waits.watched([this] { script_->hang(); });
    }
    return pacer_.play(waits);
  }
  void discard(DeviceWaits& waits) override {
    script_->note("discard");
    pacer_.discard(waits);
  }

 private:
  ClockPacer pacer_;
  std::shared_ptr<Script> script_;
  std::thread::id thread_;
  int plays_ = 0;
};

struct ScriptedPlayer {
  explicit ScriptedPlayer(const std::shared_ptr<Script>& script)
      : player(waits, [script](NoteQueue& queue) {
          return std::make_unique<ThreadedToneOutput>(queue, [script](TickEngine& engine) {
            if (script->trouble == Script::Trouble::hang_in_open) script->hang();
            return std::make_unique<ScriptedDevice>(engine, script);
          });
        }) {}

  // The tune to its end; how long it took.
  Clock::duration play(const std::string& text) {
    const auto start = Clock::now();
    player.play_music(text);
    player.wait_while_music_busy();
    return Clock::now() - start;
  }

  BoundedWaits waits;
  TunePlayer player;
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

TEST(ThreadedToneOutput, ALostDeviceIsClosedOnItsThreadAndThePacerPlaysOnInTime) {
  const auto script = std::make_shared<Script>();
  script->trouble = Script::Trouble::lost_in_play;
  {
    ScriptedPlayer p(script);
    const auto took = p.play(kSevenNotes);
    EXPECT_GE(took, nominal_length(kSevenNotes));
    EXPECT_LT(took, nominal_length(kSevenNotes) + 1s) << ms(took) << " ms";
  }
  EXPECT_EQ(script->events(), (std::vector<std::string>{"begin", "lost", "discard", "closed"}));
}

// The open, or a call in the middle of the tune, never returns while the
// output lives: the tune is late by the call's limit at most, the end waits
// for nothing, and once the call returns the device is closed on its own
// thread and nothing else is asked of it.
TEST(ThreadedToneOutput, AHungCallIsLeftBehindAndTheTuneKeepsItsTime) {
  const struct {
    const char* name;
    Script::Trouble trouble;
    Clock::duration made_in_at_least;  // the output's making
    Clock::duration late_by_at_most;   // the tune, besides a loaded machine's second
    std::vector<std::string> events;
  } cases[] = {
      {"the open", Script::Trouble::hang_in_open, 500ms, 0ms, {"returned", "closed"}},
      {"a call mid-tune", Script::Trouble::hang_in_play, 0ms, 250ms, {"begin", "returned", "closed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto script = std::make_shared<Script>();
    script->trouble = c.trouble;
    const auto making = Clock::now();
    auto p = std::make_unique<ScriptedPlayer>(script);
    EXPECT_GE(Clock::now() - making, c.made_in_at_least);
    const auto took = p->play(kSevenNotes);
    EXPECT_TRUE(script->hanging.load());
    EXPECT_GE(took, nominal_length(kSevenNotes));
    EXPECT_LT(took, nominal_length(kSevenNotes) + c.late_by_at_most + 1s) << ms(took) << " ms";
    const auto ending = Clock::now();
    p->player.stop_music();
    p.reset();
    EXPECT_LT(Clock::now() - ending, 300ms) << "the end waited for the hung call";
    script->released.store(true);
    EXPECT_TRUE(test::eventually([&] { return script->events().size() >= c.events.size(); }));
    EXPECT_EQ(script->events(), c.events);
  }
}

// A stop asked while a call hangs gives the call the hurried limit only,
// and so does the end.
TEST(ThreadedToneOutput, AStopOrTheEndWhileACallHangsWaitsOnlyTheHurriedLimit) {
  for (bool stop_first : {true, false}) {
    SCOPED_TRACE(stop_first ? "stop_music, then the end" : "the end alone");
    const auto script = std::make_shared<Script>();
    script->trouble = Script::Trouble::hang_in_play;
    auto p = std::make_unique<ScriptedPlayer>(script);
    p->player.play_music("MB " + std::string(kSevenNotes));
    ASSERT_TRUE(test::eventually([&] { return script->hanging.load(); }, 3s));
    const auto asked = Clock::now();
    if (stop_first) p->player.stop_music();
    p.reset();
    const auto took = Clock::now() - asked;
    EXPECT_LT(took, 200ms) << ms(took) << " ms: more than the hurried limit";
    script->released.store(true);
  }
}

}  // namespace
}  // namespace tvg
