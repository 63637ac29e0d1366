// Figures of the PC speaker's timing: the real device thread runs the clock
// pacer, the start-up tune played through the tune player and its note
// queue, over a tone generator that stamps each new tone with the monotonic
// clock. Prints how late each tone change comes after the ideal instant of
// its tick (median, 99th percentile, worst over five runs) and how often the
// thread wakes while the tune plays.
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/signals.hpp"
#include "platform/host/wake_event.hpp"
#include "platform/sound/threaded_tone_output.hpp"
#include "tune/clock_pacer.hpp"
#include "tune/music_interpreter.hpp"
#include "tune/tick_engine.hpp"
#include "tune/tick_time.hpp"
#include "tune/tune_player.hpp"

namespace {

using namespace tvg;

constexpr const char* kTune =
    "T180 o2 P2 P8 L8 GGG L2 E-"
    "P24 P8 L8 FFF L2 D";
constexpr int kRuns = 5;

std::uint64_t monotonic_ns() {
  timespec now{};
  (void)clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000U + static_cast<std::uint64_t>(now.tv_nsec);
}

struct Change {
  std::uint64_t tick;
  std::uint16_t divisor;
};

// The ticks at which the tune's divisor changes, from its entries, and the
// tick at which its playback ends.
std::vector<Change> tone_changes(const std::string& text, std::uint64_t& end_tick) {
  NoteRing queue;
  MusicInterpreter interpreter;
  MusicReader reader(text);
  (void)interpreter.run(reader, queue);
  std::vector<Change> changes;
  std::uint64_t tick = 0;
  std::uint16_t sounding = kSilentDivisor;
  while (auto entry = queue.take_entry()) {
    if (entry->divisor != sounding) changes.push_back({tick, entry->divisor});
    sounding = entry->divisor;
    tick += entry->duration;
  }
  end_tick = tick;
  return changes;
}

// What one run records: each new tone stamped with the monotonic clock, the
// start of tick 0, and the device's passes.
struct Record {
  struct Stamp {
    std::uint64_t ns;
    std::uint16_t divisor;
  };
  std::vector<Stamp> stamps;
  std::uint64_t tick_zero_ns = 0;
  long passes = 0;
};

class StampingGenerator final : public ToneGenerator {
 public:
  explicit StampingGenerator(Record& record) : record_(record) {}
  void sound(std::uint16_t divisor) override { record_.stamps.push_back({monotonic_ns(), divisor}); }

 private:
  Record& record_;
};

// The speaker's device with a stamping generator. The thread's clock as the
// pacer reads it: the reading at begin() is the start of tick 0. Each pass
// of the device is one wake of the thread.
class WatchedPacer final : public ToneDevice {
 public:
  WatchedPacer(TickEngine& engine, Record& record)
      : generator_(record), pacer_(engine, &generator_), record_(record) {}
  bool begin(DeviceWaits& waits) override {
    Watch watch(waits);
    const bool begun = pacer_.begin(watch);
    record_.tick_zero_ns = watch.first_reading;
    ++record_.passes;
    return begun;
  }
  bool play(DeviceWaits& waits) override {
    ++record_.passes;
    return pacer_.play(waits);
  }
  // The end of the tune's pass, as well as a stop's.
  void discard(DeviceWaits& waits) override {
    ++record_.passes;
    pacer_.discard(waits);
  }

 private:
  class Watch final : public DeviceWaits {
   public:
    explicit Watch(DeviceWaits& inner) : inner_(inner) {}
    std::uint64_t now_ns() override {
      const std::uint64_t now = inner_.now_ns();
      if (first_reading == 0) first_reading = now;
      return now;
    }
    void sleep_until(std::uint64_t deadline_ns) override { inner_.sleep_until(deadline_ns); }
    bool stop_asked() const override { return inner_.stop_asked(); }
    std::uint64_t first_reading = 0;

   private:
    DeviceWaits& inner_;
  };
  StampingGenerator generator_;
  ClockPacer pacer_;
  Record& record_;
};

double percentile(std::vector<double> sorted, double fraction) {
  std::sort(sorted.begin(), sorted.end());
  const auto at = static_cast<std::size_t>(std::lround(fraction * static_cast<double>(sorted.size() - 1)));
  return sorted[at];
}

// The host's own lateness for the thread's kind of sleep (a timerfd polled
// until a deadline), with nothing else done: what the pacer cannot beat.
std::vector<double> bare_wake_lateness_us() {
  constexpr int kSleeps = 40;
  constexpr std::uint64_t kSleepNs = 50'000'000;
  WakeTimer timer;
  std::vector<double> lateness;
  for (int i = 0; i < kSleeps; ++i) {
    const std::uint64_t deadline = monotonic_ns() + kSleepNs;
    timer.arm_at(deadline);
    pollfd fd{timer.fd(), POLLIN, 0};
    (void)poll(&fd, 1, -1);
    lateness.push_back(static_cast<double>(monotonic_ns() - deadline) / 1e3);
  }
  return lateness;
}

}  // namespace

int main() {
  std::uint64_t end_tick = 0;
  const std::vector<Change> changes = tone_changes(kTune, end_tick);
  const double tune_seconds = static_cast<double>(tick_start_ns(end_tick)) / 1e9;
  std::vector<double> lateness_us;
  std::vector<double> wakes_per_second;
  int wrong_runs = 0;
  SignalHub signals;  // the program's wait port
  for (int run = 0; run < kRuns; ++run) {
    Record record;
    {
      TunePlayer player(signals, [&record](NoteQueue& queue) {
        return std::make_unique<ThreadedToneOutput>(
            queue, [&record](TickEngine& engine) { return std::make_unique<WatchedPacer>(engine, record); });
      });
      player.play_music(kTune);
      player.wait_while_music_busy();
    }  // the device's thread has ended: its record is whole
    const auto& stamps = record.stamps;
    const std::uint64_t tick_zero = record.tick_zero_ns;
    if (stamps.size() != changes.size()) ++wrong_runs;
    for (std::size_t i = 0; i < stamps.size() && i < changes.size(); ++i) {
      if (stamps[i].divisor != changes[i].divisor) ++wrong_runs;
      const auto ideal = static_cast<double>(tick_zero + tick_start_ns(changes[i].tick));
      lateness_us.push_back((static_cast<double>(stamps[i].ns) - ideal) / 1e3);
    }
    wakes_per_second.push_back(static_cast<double>(record.passes) / tune_seconds);
  }
  std::printf("Speaker pacer on the device thread, start-up tune, %d runs, %zu tone changes each:\n", kRuns,
              changes.size());
  if (lateness_us.empty()) {
    std::printf("  no tone change was recorded\n");
    return 1;
  }
  std::printf(
      "  lateness of a tone change after its tick's ideal instant: median %.1f us, 99th percentile %.1f us, "
      "worst %.1f us, earliest %.1f us (aim: under 200 us)\n",
      percentile(lateness_us, 0.5), percentile(lateness_us, 0.99),
      *std::max_element(lateness_us.begin(), lateness_us.end()),
      *std::min_element(lateness_us.begin(), lateness_us.end()));
  std::printf(
      "  thread wake-ups during the tune: %.1f a second (median of the runs; %zu changes in %.2f s)\n",
      percentile(wakes_per_second, 0.5), changes.size(), tune_seconds);
  const std::vector<double> bare = bare_wake_lateness_us();
  std::printf("  for comparison, a bare timerfd wake on this host: median %.1f us, worst %.1f us\n",
              percentile(bare, 0.5), *std::max_element(bare.begin(), bare.end()));
  if (wrong_runs != 0) std::printf("  %d runs handed other tones than the tune's\n", wrong_runs);
  return wrong_runs == 0 ? 0 : 1;
}
