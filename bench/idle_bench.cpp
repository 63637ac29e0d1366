// Runs the built program in a pseudo-terminal up to the menu prompt, then
// measures what it costs while it waits there: CPU time and context switches
// of all its threads over 10 s, and the peak resident memory of the whole run.
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "process_counters.hpp"

namespace {

using tvg::bench::counters_of;
using ThreadCounters = tvg::bench::ProcessCounters;

bool read_until(int fd, const std::string& wanted, std::string& seen, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buffer[4096];
  while (seen.find(wanted) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int main() {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tvg-idle-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // No sound device: the silent output keeps the tune's time, as on a machine without sound.
  std::ofstream(dir / "asound.conf") << "</usr/share/alsa/alsa.conf>\npcm.!default { type hw card 99 }\n";

  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    // NOLINTBEGIN(concurrency-mt-unsafe): in the forked child, which has one thread
    setenv("TERM", "xterm-256color", 1);
    setenv("ALSA_CONFIG_PATH", (dir / "asound.conf").c_str(), 1);
    // NOLINTEND(concurrency-mt-unsafe)
    execl(TVG_BINARY, "tvg", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string seen;
  const auto started = std::chrono::steady_clock::now();
  if (!read_until(master, "Please Choose One? ", seen, std::chrono::seconds(30))) {
    (void)std::fprintf(stderr, "idle_bench: the menu prompt did not appear\n");  // nowhere else to report
    return 1;
  }
  const double to_prompt = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The tune's tail ends about 0.7 s after the prompt; measure once it is over.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const ThreadCounters before = counters_of(child);
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const ThreadCounters after = counters_of(child);

  if (write(master, "3\r", 2) != 2) return 1;
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  close(master);
  std::filesystem::remove_all(dir);

  std::printf("%-44s %12s\n", "idle at the menu prompt", "figure");
  std::printf("%-44s %12.2f\n", "start to prompt, wall (s)", to_prompt);
  std::printf("%-44s %12.3f\n", "CPU while idle for 10 s (s)", after.cpu_seconds - before.cpu_seconds);
  std::printf("%-44s %12ld\n", "context switches while idle for 10 s", after.switches - before.switches);
  std::printf("%-44s %12.1f\n", "peak resident memory of the run (MB)",
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  std::printf("%-44s %12d\n", "exit status", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return 0;
}
