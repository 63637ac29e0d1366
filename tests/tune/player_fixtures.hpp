// Fixtures for driving a TunePlayer: a fake of the termination-signal hook,
// a tone output whose ticks the test runs one by one, and a thread for the
// main flow so that the test itself can play the audio thread's part.
#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <thread>

#include "runtime/errors.hpp"
#include "tune/ports.hpp"
#include "tune/tick_engine.hpp"
#include "tune/tone_output.hpp"

namespace tvg::test {

class FakeInterrupts final : public WaitInterrupts {
 public:
  void throw_if_terminating() override {
    if (const int signo = pending_.exchange(0)) throw TerminationSignal{signo};
  }
  void watch(std::atomic<std::uint32_t>& word) override { word_ = &word; }
  void unwatch(std::atomic<std::uint32_t>& word) override {
    if (word_ == &word) word_ = nullptr;
  }
  // What the signal handler does for SIGTERM.
  void deliver(int signo) {
    pending_.store(signo);
    word_->fetch_add(1);
    word_->notify_all();
  }

 private:
  std::atomic<int> pending_{0};
  std::atomic<std::uint32_t>* word_ = nullptr;
};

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

// The audio thread's part, run by the test: one tick per step().
class SteppedOutput final : public ToneOutput {
 public:
  explicit SteppedOutput(NoteQueue& queue) : engine_(queue) { queue.attach_consumer(); }
  ~SteppedOutput() override { engine_.queue().detach_consumer(); }
  std::string_view kind() const override { return "stepped"; }

  // Services a stop, begins a started playback, runs its next tick.
  void step() {
    engine_.service_stop();
    if (!engine_.playing()) engine_.begin_if_started();
    if (!engine_.playing()) return;
    // Published first: the main flow may wake while the tick runs.
    const std::uint64_t tick = engine_.next_tick();
    last_tick_.store(static_cast<std::int64_t>(tick));
    engine_.advance_to(tick);
  }
  void step_to(std::int64_t tick) {
    while (last_tick_.load() < tick && (engine_.playing() || engine_.queue().music_busy())) step();
  }
  // The tick running or last run, -1 before the first.
  std::int64_t last_tick() const { return last_tick_.load(); }
  const TickEngine& engine() const { return engine_; }

 private:
  TickEngine engine_;
  std::atomic<std::int64_t> last_tick_{-1};
};

// Runs the main flow's part on its own thread.
class FlowThread {
 public:
  explicit FlowThread(std::function<void()> body)
      : thread_([this, body = std::move(body)] {
          try {
            body();
          } catch (...) {
            error_ = std::current_exception();
          }
          done_.store(true);
        }) {}
  ~FlowThread() { thread_.join(); }
  bool done() const { return done_.load(); }
  bool finish() {
    return eventually([this] { return done(); });
  }
  // The exception the body ended with, once done.
  std::exception_ptr error() const { return error_; }

 private:
  std::atomic<bool> done_{false};
  std::exception_ptr error_;
  std::thread thread_;
};

}  // namespace tvg::test
