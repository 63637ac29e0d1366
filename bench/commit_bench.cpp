// What committing an application costs: one burst (23 lines of a 1394-byte
// application, its three write-outs, the fsync, the lock and the check under
// it that the name still names the file) alone, split into its calls; the
// time from a rotation (the file renamed away after the open) to the record
// landing in the new file; and 16 bursts in 16 processes released at once
// into one answer file: the time from the first lock request to the last
// commit, against one burst alone. On the machine's disk and, where there
// is one, on tmpfs. Prints medians and worst cases.
// Usage: commit_bench [directory] (default: /var/tmp, a disk)
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/magic.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors.hpp"
#include "files/channels.hpp"
#include "support/drive_c.hpp"
#include "support/forwarding_file_system.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Passes every call through, adding up the time of the burst's own calls.
class TimingFileSystem final : public tvg::test::ForwardingFileSystem {
 public:
  explicit TimingFileSystem(tvg::FileSystem& real) : ForwardingFileSystem(real) {}
  Clock::duration lock_time{};
  Clock::duration write_time{};
  Clock::duration sync_time{};
  Clock::duration name_time{};

  tvg::HostResult<std::size_t> write(tvg::FileHandle handle, std::span<const char> bytes) override {
    const auto start = Clock::now();
    auto result = inner().write(handle, bytes);
    write_time += Clock::now() - start;
    return result;
  }
  tvg::HostResult<tvg::FileInfo> stat_path(std::string_view path) override {
    const auto start = Clock::now();
    auto result = inner().stat_path(path);
    name_time += Clock::now() - start;
    return result;
  }
  int sync(tvg::FileHandle handle) override {
    const auto start = Clock::now();
    const int error = inner().sync(handle);
    sync_time += Clock::now() - start;
    return error;
  }
  int lock(tvg::FileHandle handle) override {
    const auto start = Clock::now();
    const int error = inner().lock(handle);
    lock_time += Clock::now() - start;
    return error;
  }
  int unlock(tvg::FileHandle handle) override {
    const auto start = Clock::now();
    const int error = inner().unlock(handle);
    lock_time += Clock::now() - start;
    return error;
  }
};

// The 23 lines of an application with 40-character answers, then the commit.
void burst(tvg::FileChannels& channels) {
  const std::string answer(40, 'a');
  for (int line = 0; line < 19; ++line) channels.write_items(1, {"Label of the question - ", answer});
  channels.write_items(1, {"Postitions Applied for Y = Applying"});
  for (int line = 0; line < 3; ++line) channels.print_line_to(1, "");
  channels.commit(1);
}

struct Spread {
  double median;
  double worst;
};

Spread spread_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.back()};
}

// One burst at a time, `rounds` times, into a file that keeps growing.
void measure_alone(const std::string& directory, int rounds) {
  tvg::test::DriveC drive(directory);
  TimingFileSystem file_system(drive.files);
  tvg::FileChannels channels(file_system);
  std::vector<double> whole;
  std::vector<double> locks;
  std::vector<double> writes;
  std::vector<double> syncs;
  std::vector<double> names;
  for (int round = 0; round < rounds; ++round) {
    channels.open_for_append("TVG.APP", 1, -1);
    file_system.lock_time = file_system.write_time = file_system.sync_time = file_system.name_time = {};
    const auto start = Clock::now();
    burst(channels);
    whole.push_back(microseconds(Clock::now() - start));
    locks.push_back(microseconds(file_system.lock_time));
    writes.push_back(microseconds(file_system.write_time));
    syncs.push_back(microseconds(file_system.sync_time));
    names.push_back(microseconds(file_system.name_time));
    channels.close_all_files();
  }
  std::printf("  one burst alone, %d rounds (us):      median %9.1f  worst %9.1f\n", rounds,
              spread_of(whole).median, spread_of(whole).worst);
  std::printf("    of it lock and unlock:             median %9.1f  worst %9.1f\n", spread_of(locks).median,
              spread_of(locks).worst);
  std::printf("    of it 3 write-outs:                median %9.1f  worst %9.1f\n", spread_of(writes).median,
              spread_of(writes).worst);
  std::printf("    of it fsync:                       median %9.1f  worst %9.1f\n", spread_of(syncs).median,
              spread_of(syncs).worst);
  std::printf("    of it the name check (one stat):   median %9.1f  worst %9.1f  (%.2f%% of the burst)\n",
              spread_of(names).median, spread_of(names).worst,
              100.0 * spread_of(names).median / spread_of(whole).median);
}

// The file renamed away between the open and the burst, as a rotation does:
// from the rename to the commit of the record in the new file, which the
// burst creates, against the burst alone.
void measure_rotation(const std::string& directory, int rounds) {
  tvg::test::DriveC drive(directory);
  tvg::FileChannels channels(drive.files);
  const std::filesystem::path named = directory + "/ROTATE.APP";
  const std::filesystem::path rotated = directory + "/ROTATE.APP.1";
  constexpr std::uintmax_t kRecordBytes = 19 * (1 + 24 + 3 + 40 + 1 + 2) + 39 + 3 * 2;
  std::vector<double> landed;
  for (int round = 0; round < rounds; ++round) {
    channels.open_for_append("ROTATE.APP", 1, -1);
    const auto start = Clock::now();
    std::filesystem::rename(named, rotated);
    burst(channels);
    landed.push_back(microseconds(Clock::now() - start));
    channels.close_all_files();
    if (std::filesystem::file_size(named) != kRecordBytes || std::filesystem::file_size(rotated) != 0)
      throw std::runtime_error("the record did not land in the new file alone");
    std::filesystem::remove(named);
    std::filesystem::remove(rotated);
  }
  std::printf("  rotation to the record in the new file, %d rounds (us):\n", rounds);
  std::printf("    rename, then the burst:            median %9.1f  worst %9.1f\n", spread_of(landed).median,
              spread_of(landed).worst);
}

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// `processes` children open the file, wait at a common start, and burst at
// once. Returns the time from the first lock request to the last commit in
// microseconds; throws if the file does not hold every record.
double one_crowd(const std::string& directory, int processes) {
  const std::string path = directory + "/CROWD.APP";
  std::filesystem::remove(path);
  int ready_pipe[2];
  int start_pipe[2];
  int report_pipe[2];
  if (::pipe(ready_pipe) != 0 || ::pipe(start_pipe) != 0 || ::pipe(report_pipe) != 0)
    throw std::runtime_error("pipe");
  std::vector<pid_t> children;
  for (int i = 0; i < processes; ++i) {
    const pid_t pid = ::fork();
    if (pid == -1) throw std::runtime_error("fork");
    if (pid == 0) {
      ::close(start_pipe[1]);
      ::close(ready_pipe[0]);
      int status = 0;
      try {
        tvg::test::DriveC drive(directory);
        tvg::FileChannels channels(drive.files);
        channels.open_for_append("CROWD.APP", 1, -1);
        char byte = 0;
        if (::write(ready_pipe[1], &byte, 1) != 1) ::_exit(3);
        (void)::read(start_pipe[0], &byte, 1);  // returns when the parent closes its end
        const std::int64_t requested = now_ns();
        burst(channels);
        const std::int64_t times[2] = {requested, now_ns()};
        channels.close_all_files();
        if (::write(report_pipe[1], times, sizeof times) != sizeof times) status = 2;
      } catch (...) {
        status = 1;
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  ::close(start_pipe[0]);
  ::close(report_pipe[1]);
  ::close(ready_pipe[1]);
  // Every child has opened the file: release them all at once.
  char ready = 0;
  for (int i = 0; i < processes && ::read(ready_pipe[0], &ready, 1) == 1; ++i) {
  }
  ::close(ready_pipe[0]);
  ::close(start_pipe[1]);
  std::int64_t first_request = INT64_MAX;
  std::int64_t last_commit = 0;
  std::int64_t times[2];
  int reports = 0;
  while (::read(report_pipe[0], times, sizeof times) == sizeof times) {
    first_request = std::min(first_request, times[0]);
    last_commit = std::max(last_commit, times[1]);
    ++reports;
  }
  ::close(report_pipe[0]);
  bool all_well = reports == processes;
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    all_well = all_well && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  constexpr std::uintmax_t kRecordBytes = 19 * (1 + 24 + 3 + 40 + 1 + 2) + 39 + 3 * 2;
  if (!all_well || std::filesystem::file_size(path) != kRecordBytes * static_cast<std::uintmax_t>(processes))
    throw std::runtime_error("a burst failed or the file does not hold every record");
  return static_cast<double>(last_commit - first_request) / 1000.0;
}

void measure_crowd(const std::string& directory, int processes, int rounds) {
  std::vector<double> alone;
  std::vector<double> crowd;
  for (int round = 0; round < rounds; ++round) {
    alone.push_back(one_crowd(directory, 1));
    crowd.push_back(one_crowd(directory, processes));
  }
  const Spread one = spread_of(alone);
  const Spread many = spread_of(crowd);
  std::printf("  first lock request to last commit, %d rounds (us):\n", rounds);
  std::printf("    1 process:                         median %9.1f  worst %9.1f\n", one.median, one.worst);
  std::printf("    %d processes at once:              median %9.1f  worst %9.1f  (%.1fx one alone)\n",
              processes, many.median, many.worst, many.median / one.median);
}

bool is_tmpfs(const std::string& directory) {
  struct statfs info {};
  return ::statfs(directory.c_str(), &info) == 0 && info.f_type == TMPFS_MAGIC;
}

void measure_in(const std::string& base) {
  std::string directory = base + "/tvg-commit-bench-XXXXXX";
  if (::mkdtemp(directory.data()) == nullptr) throw std::runtime_error("mkdtemp in " + base);
  std::printf("%s (%s)\n", base.c_str(), is_tmpfs(base) ? "tmpfs" : "disk");
  try {
    measure_alone(directory, 200);
    measure_rotation(directory, 200);
    measure_crowd(directory, 16, 30);
  } catch (...) {
    std::filesystem::remove_all(directory);
    throw;
  }
  std::filesystem::remove_all(directory);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Absolute: the measured file systems take the directory as their working one.
    measure_in(argc > 1 ? std::filesystem::absolute(argv[1]).string() : "/var/tmp");
    if (argc <= 1 && is_tmpfs("/dev/shm")) measure_in("/dev/shm");
  } catch (const tvg::RuntimeError& error) {
    // A report that stderr cannot take has nowhere else to go.
    (void)std::fprintf(stderr, "commit_bench: run-time error %d: %s\n", error.number,
                       std::string(tvg::error_message(error.number)).c_str());
    return 1;
  } catch (const std::exception& error) {
    (void)std::fprintf(stderr, "commit_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
