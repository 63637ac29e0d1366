// A thread that advances the tick engine to the tick the monotonic clock has
// reached and then sleeps (clock_nanosleep, absolute) until the engine's next
// change. The engine and its queue are tune/'s; the ALSA output is the same
// engine in sample time.
#include "platform/audio_silent.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include "tune/tick_time.hpp"

namespace tvg {

namespace {
// A stop request is seen at the latest this long after it is made.
constexpr std::uint64_t kPeriodNs = 5'000'000;

std::uint64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000U + static_cast<std::uint64_t>(now.tv_nsec);
}

void sleep_until_ns(std::uint64_t deadline) {
  timespec at{};
  at.tv_sec = static_cast<time_t>(deadline / 1'000'000'000U);
  at.tv_nsec = static_cast<long>(deadline % 1'000'000'000U);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}
}  // namespace

void pace_silently(TickEngine& engine, const std::atomic<bool>& quit) {
  auto& wake = engine.queue().consumer_wake_word();
  // Clock time of the start of tick 0 of the playback under way.
  std::uint64_t tick_zero_ns = monotonic_ns() - tick_start_ns(engine.next_tick());
  for (;;) {
    engine.service_stop();
    if (quit.load()) return;
    if (!engine.playing()) {
      const std::uint32_t seen = wake.load();
      if (quit.load() || engine.stop_pending()) continue;
      if (engine.begin_if_started()) {
        tick_zero_ns = monotonic_ns();
        continue;
      }
      wake.wait(seen);
      continue;
    }
    const std::uint64_t now = monotonic_ns();
    engine.advance_to(tick_at_ns(now - tick_zero_ns));
    if (!engine.playing()) continue;
    const std::uint64_t change = tick_zero_ns + tick_start_ns(engine.next_change_tick());
    sleep_until_ns(std::min(change, now + kPeriodNs));
  }
}

SilentToneOutput::SilentToneOutput(NoteQueue& queue) : engine_(queue) {
  queue.attach_consumer();
  thread_ = std::thread([this] { pace_silently(engine_, quit_); });
}

SilentToneOutput::~SilentToneOutput() {
  quit_.store(true);
  engine_.queue().wake_consumer();
  thread_.join();
  engine_.queue().detach_consumer();
}

}  // namespace tvg
