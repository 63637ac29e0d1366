// Fixtures for driving a TunePlayer in one thread and in virtual time: an
// output whose loop passes the test runs, either one engine tick per pass or
// paced by a virtual clock, and a wait port whose waits run those passes
// until the queue notifies the main flow. A wake that never comes fails the
// test instead of hanging it. Also a bounded poll for the tests that watch
// another thread or process.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/errors.hpp"
#include "support/tune_player_probe.hpp"
#include "tune/clock_pacer.hpp"
#include "tune/music_interpreter.hpp"
#include "tune/ports.hpp"
#include "tune/tick_engine.hpp"
#include "tune/tick_time.hpp"
#include "tune/tone_loop.hpp"
#include "tune/tone_output.hpp"
#include "tune/tune_player.hpp"

namespace tvg::test {

// Queues the entries of a music string that fits the queue.
inline void queue_text(NoteQueue& queue, std::string_view text) {
  MusicInterpreter interpreter;
  MusicReader reader(text);
  if (!interpreter.run(reader, queue.notes).text_read)
    throw std::logic_error("the music string did not fit the queue");
}

// Renders and hears every tick up to and including `tick` at once, as a
// device with nothing between the two does; returns the next tick at which
// anything may change (the next tick, once the playback has ended).
inline std::uint64_t advance(TickEngine& engine, std::uint64_t tick) {
  engine.render_to(tick);
  const std::optional<std::uint64_t> heard_change = engine.heard(tick);
  if (!heard_change) return engine.next_tick();
  return std::min(*heard_change, engine.next_render_change_tick());
}

// Polls `condition` until it holds or a generous deadline passes.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::seconds deadline = std::chrono::seconds(20)) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// Virtual time for a device. A device's sleep is taken between two passes
// of its loop (the main flow runs meanwhile): the next pass begins at its
// deadline, unless a wake from the main flow has cut it short.
class VirtualClock final : public DeviceWaits {
 public:
  // Far from 0, so that clock arithmetic cannot hide behind small numbers.
  static constexpr std::uint64_t kStart = 1'000'000'000'000;

  std::uint64_t now_ns() override { return now_; }
  void sleep_until(std::uint64_t deadline_ns) override {
    if (deadline_ns == kNoDeadline) throw std::logic_error("a device slept with no deadline");
    deadlines_.push_back(deadline_ns);
    sleeping_until_ = deadline_ns;
  }
  bool stop_asked() const override { return false; }

  // Before a pass: the sleep ends at its deadline.
  void end_sleep() {
    if (sleeping_until_ && *sleeping_until_ > now_) now_ = *sleeping_until_;
    sleeping_until_.reset();
  }
  // A start or a stop from the main flow ends the sleep now.
  void cut_sleep_short() { sleeping_until_.reset(); }
  // The sleep ends late, at `ns`.
  void oversleep_to(std::uint64_t ns) { sleeping_until_ = ns; }

  // The tick that the clock stands in, counted from `tick_zero_ns`.
  std::uint64_t tick_since(std::uint64_t tick_zero_ns) const { return tick_at_ns(now_ - tick_zero_ns); }
  // Every deadline a device slept until, in order.
  const std::vector<std::uint64_t>& deadlines() const { return deadlines_; }

 private:
  std::uint64_t now_ = kStart;
  std::optional<std::uint64_t> sleeping_until_;
  std::vector<std::uint64_t> deadlines_;
};

// The test's device that counts time in ticks: each pass runs the next few
// (one, or a block's worth, as a sound device renders them), recording the
// divisor of each.
class TickStepDevice final : public ToneDevice {
 public:
  TickStepDevice(TickEngine& engine, int ticks_per_pass) : engine_(engine), ticks_per_pass_(ticks_per_pass) {}
  bool begin(DeviceWaits&) override { return true; }
  bool play(DeviceWaits&) override {
    for (int i = 0; i < ticks_per_pass_ && engine_.playing(); ++i) {
      test::advance(engine_, engine_.next_tick());
      if (engine_.playing()) divisors_.push_back(engine_.divisor());
    }
    return true;
  }
  void discard(DeviceWaits&) override {}

  const std::vector<std::uint16_t>& divisors() const { return divisors_; }

 private:
  TickEngine& engine_;
  int ticks_per_pass_;
  std::vector<std::uint16_t> divisors_;
};

// An output whose thread is the test: pass() is one turn of its loop.
class LoopedOutput final : public ToneOutput, private Waker {
 public:
  enum class Pace { one_tick_per_pass, four_ticks_per_pass, virtual_clock };

  LoopedOutput(NoteQueue& queue, Pace pace)
      : engine_(queue),
        ticks_(engine_, pace == Pace::four_ticks_per_pass ? 4 : 1),
        loop_(engine_, device(pace)) {
    queue.wakes.attach_consumer(*this);
  }
  ~LoopedOutput() override { engine_.queue().wakes.detach_consumer(); }
  LoopedOutput(const LoopedOutput&) = delete;
  LoopedOutput& operator=(const LoopedOutput&) = delete;

  // False when the output has nothing to do: its thread then sleeps, and
  // passes do nothing until the main flow wakes it.
  bool pass() {
    if (asleep_) return false;
    clock_.end_sleep();
    asleep_ = loop_.pass(clock_) == ToneLoop::Pass::idle;
    return !asleep_;
  }
  // The tick that ran last, -1 before the first of a playback.
  std::int64_t last_tick() const { return static_cast<std::int64_t>(engine_.next_tick()) - 1; }
  const TickEngine& engine() const { return engine_; }
  const TickStepDevice& ticks() const { return ticks_; }
  VirtualClock& clock() { return clock_; }

 private:
  void notify() override {
    asleep_ = false;
    clock_.cut_sleep_short();
  }
  ToneDevice& device(Pace pace) {
    if (pace == Pace::virtual_clock) return pacer_;
    return ticks_;
  }

  TickEngine engine_;
  TickStepDevice ticks_;
  ClockPacer pacer_{engine_};
  VirtualClock clock_;
  ToneLoop loop_;
  bool asleep_ = true;  // the thread's first pass finds nothing to do
};

// The main flow's wait port: each wait runs the output's passes until the
// queue notifies. A termination signal may be set to arrive before a tick.
class LoopWaits final : public WaitPort {
 public:
  static constexpr int kMostPasses = 100'000;

  void attach(LoopedOutput& output) { output_ = &output; }
  void notify() override { notified_ = true; }
  void throw_if_terminating() override {
    if (const int signo = std::exchange(pending_signal_, 0)) throw TerminationSignal{signo};
  }
  void wait() override {
    ++waits_;
    if (output_ == nullptr) throw std::logic_error("a wait with no output to run");
    for (int passes = 0; !notified_; ++passes) {
      if (signal_ && output_->last_tick() + 1 >= signal_->before_tick) {
        pending_signal_ = signal_->signo;
        signal_.reset();
        return;
      }
      // An idle output that has not notified never will.
      if (passes == kMostPasses || (!output_->pass() && !notified_)) {
        throw std::logic_error("the main flow waits for a wake that does not come");
      }
    }
    notified_ = false;
  }

  // SIGHUP or SIGTERM arrives before `tick` runs.
  void deliver_before_tick(std::int64_t tick, int signo) { signal_ = ScheduledSignal{tick, signo}; }
  int waits() const { return waits_; }

 private:
  struct ScheduledSignal {
    std::int64_t before_tick;
    int signo;
  };
  LoopedOutput* output_ = nullptr;
  bool notified_ = false;
  int waits_ = 0;
  int pending_signal_ = 0;
  std::optional<ScheduledSignal> signal_;
};

// A player over a looped output, in one thread.
struct LoopedPlayer {
  explicit LoopedPlayer(LoopedOutput::Pace pace = LoopedOutput::Pace::one_tick_per_pass)
      : player(waits, [this, pace](NoteQueue& queue) {
          auto looped = std::make_unique<LoopedOutput>(queue, pace);
          output = looped.get();
          waits.attach(*looped);
          return looped;
        }) {}

  LoopWaits waits;
  LoopedOutput* output = nullptr;
  TunePlayer player;
};

}  // namespace tvg::test
