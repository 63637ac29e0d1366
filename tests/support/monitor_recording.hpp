// A recording of a private sound server's sink as it plays: parec on the
// sink's monitor, 16-bit mono at the sink's rate, read by a thread that
// notes when each read returned. Every recorded sample gets an instant on
// the monotonic clock (steady_clock): the sink plays at a steady rate, so
// sample n was made at origin + n / rate, and the origin is the lowest of
// (arrival of a read) - (samples up to its end) / rate over all reads so
// far. The recorder is killed and reaped with the object.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "support/child_process.hpp"
#include "support/private_sound_server.hpp"

namespace tvg::test {

class MonitorRecording {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // Starts parec on the server's sink monitor. Throws std::runtime_error
  // when it cannot start.
  explicit MonitorRecording(const PrivateSoundServer& server);
  ~MonitorRecording();
  MonitorRecording(const MonitorRecording&) = delete;
  MonitorRecording& operator=(const MonitorRecording&) = delete;

  static std::uint32_t rate() { return PrivateSoundServer::kRate; }

  // Each waits until its condition holds, the recorder has ended, or the
  // deadline; it returns whether the condition holds.
  bool wait_for_samples(std::uint64_t count, Duration deadline = kDefaultDeadline);
  bool wait_for_sound(Duration deadline = kDefaultDeadline);

  std::vector<std::int16_t> samples() const;
  std::uint64_t sample_count() const;
  // The first sample that is not zero.
  std::optional<std::uint64_t> first_sound() const;
  // The instant of sample n; nothing before the first read.
  std::optional<TimePoint> instant_of(std::uint64_t n) const;

 private:
  void pump();

  pid_t pid_ = -1;
  int out_ = -1;
  int wake_read_ = -1;
  int wake_write_ = -1;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::int16_t> samples_;
  std::optional<std::uint64_t> first_sound_;
  std::optional<std::int64_t> origin_ns_;  // steady_clock nanoseconds of sample 0
  bool has_odd_byte_ = false;
  unsigned char odd_byte_ = 0;
  bool ended_ = false;  // parec has ended (the server went away) and its output is read
  std::thread pump_thread_;
};

}  // namespace tvg::test
