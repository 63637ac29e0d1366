// parec writes raw little-endian samples to a pipe; the pump thread reads
// them as they come and keeps the lowest origin seen. A read that returns
// late only raises its own candidate, so load on the test's side never
// moves the instants earlier than the truth, and the earliest reads pin it.
#include "support/monitor_recording.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tvg::test {

namespace {
// Small reads of the monitor: the sink's blocks, and so the spread of
// arrival times, follow the smallest latency a client asks for.
constexpr const char* kRecordLatencyMs = "2";
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
}  // namespace

MonitorRecording::MonitorRecording(const PrivateSoundServer& server) {
  ProgramLaunch launch;
  const std::string rate = std::to_string(PrivateSoundServer::kRate);
  launch.argv = {"parec",
                 std::string("--device=") + PrivateSoundServer::kSink + ".monitor",
                 "--raw",
                 "--format=s16le",
                 "--rate=" + rate,
                 "--channels=1",
                 std::string("--latency-msec=") + kRecordLatencyMs};
  launch.env = server.client_environment();
  reserve_standard_descriptors();
  int out[2];
  int wake[2];
  // Close-on-exec keeps these ends out of other programs the test executes; the copy dup2 makes
  // for the recorder's stdout does not carry the flag.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(wake, O_CLOEXEC) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe2");
  out_ = out[0];
  wake_read_ = wake[0];
  wake_write_ = wake[1];
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  ChildSetup setup;
  setup.stdin_fd = setup.stderr_fd = null;
  setup.stdout_fd = out[1];
  try {
    pid_ = start_child(launch, setup);
  } catch (...) {
    for (int fd : {null, out[0], out[1], wake[0], wake[1]}) close(fd);
    throw;
  }
  // While the parent held this write end, pump() would never read end-of-file after the recorder
  // exits.
  close(out[1]);
  if (null >= 0) close(null);
  // Started last, because pump() uses the descriptors set above.
  pump_thread_ = std::thread([this] { pump(); });
}

// The wake byte gets the pump out of poll even if the pipe stays silent. The join comes before the
// closes, so the thread never polls a closed or reused descriptor, and waitpid then reaps the
// killed recorder.
MonitorRecording::~MonitorRecording() {
  kill(pid_, SIGKILL);
  char byte = 0;
  [[maybe_unused]] const ssize_t woken = write(wake_write_, &byte, 1);
  pump_thread_.join();
  waitpid(pid_, nullptr, 0);
  for (int fd : {out_, wake_read_, wake_write_}) close(fd);
}

void MonitorRecording::pump() {
  unsigned char buffer[16384];
  for (;;) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Checked before the data, so that a steady stream cannot delay the destructor's join.
    if (fds[1].revents != 0) return;
    const ssize_t n = read(out_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Taken before the lock: time spent waiting for the mutex would otherwise count as a later
    // arrival.
    const std::int64_t arrived_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count();
    std::lock_guard lock(mutex_);
    const auto keep = [this](int low, int high) {
      // Bytes 34 12 make 0x1234, and FF FF makes 65535, which the cast turns into -1.
      const auto sample = static_cast<std::int16_t>(low | (high << 8));
      // Any non-zero value counts as sound. The size is read before push_back, so it is the index
      // of this very sample.
      if (!first_sound_ && sample != 0) first_sound_ = samples_.size();
      samples_.push_back(sample);
    };
    const auto length = static_cast<std::size_t>(n);
    std::size_t at = 0;
    // A read may split a sample. After 5 bytes, two samples are kept and the fifth byte waits; a
    // next read of 3 bytes completes it and adds one more.
    if (has_odd_byte_) {
      keep(odd_byte_, buffer[0]);
      at = 1;
      has_odd_byte_ = false;
    }
    for (; at + 1 < length; at += 2) keep(buffer[at], buffer[at + 1]);
    if (at < length) {
      odd_byte_ = buffer[at];
      has_odd_byte_ = true;
    }
    const auto count = static_cast<std::int64_t>(samples_.size());
    // The instant of sample 0 if the newest sample had arrived with no delay. At a rate of 48000,
    // for example, 480 samples put it 10 ms before the arrival. Multiplying before dividing keeps
    // the fraction of a second.
    const std::int64_t candidate = arrived_ns - count * kNsPerSecond / PrivateSoundServer::kRate;
    if (!origin_ns_ || candidate < *origin_ns_) origin_ns_ = candidate;
    changed_.notify_all();
  }
  // Reached on end-of-file or a read error; `ended_` releases waiters that would otherwise sit out
  // their whole deadline.
  std::lock_guard lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

// The result is judged by the count, not by why the wait ended: a recorder that stopped early
// still gives true if enough samples had come.
bool MonitorRecording::wait_for_samples(std::uint64_t count, Duration deadline) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, deadline, [&] { return samples_.size() >= count || ended_; });
  return samples_.size() >= count;
}

bool MonitorRecording::wait_for_sound(Duration deadline) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, deadline, [&] { return first_sound_.has_value() || ended_; });
  return first_sound_.has_value();
}

std::vector<std::int16_t> MonitorRecording::samples() const {
  std::lock_guard lock(mutex_);
  return samples_;
}

std::uint64_t MonitorRecording::sample_count() const {
  std::lock_guard lock(mutex_);
  return samples_.size();
}

std::optional<std::uint64_t> MonitorRecording::first_sound() const {
  std::lock_guard lock(mutex_);
  return first_sound_;
}

// Empty until the first read has set an origin. `n` is not checked against the samples held, so a
// later one is extrapolated at the nominal rate. The origin can still drop with further reads, so
// asking again may give a slightly earlier instant.
std::optional<MonitorRecording::TimePoint> MonitorRecording::instant_of(std::uint64_t n) const {
  std::lock_guard lock(mutex_);
  if (!origin_ns_) return std::nullopt;
  const std::int64_t ns =
      *origin_ns_ + static_cast<std::int64_t>(n) * kNsPerSecond / PrivateSoundServer::kRate;
  return TimePoint(std::chrono::duration_cast<TimePoint::duration>(std::chrono::nanoseconds(ns)));
}

}  // namespace tvg::test
