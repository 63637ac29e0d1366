// Figures of the program against a private sound server: how far the menu
// and the first beep lie from the heard ticks 1596 and 2006, the program's
// CPU share and wake-ups during the tune, and what a server killed or frozen
// mid-tune costs; the same screen figures for the silent output. The heard
// ticks come from the recorded sink, placed on the monotonic clock.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/heard_tune.hpp"
#include "support/monitor_recording.hpp"
#include "support/private_sound_server.hpp"
#include "support/pty_session.hpp"
#include "support/temp_dir.hpp"
#include "tune/startup_tune_fixture.hpp"

namespace {

using namespace tvg::test;
using Clock = SteadyClock;

constexpr int kRuns = 5;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// What the scheduler says of a running process.
struct ProcessCounts {
  double cpu_s = 0;                 // utime + stime of all its threads (whole clock ticks)
  double on_cpu_s = 0;              // the scheduler's nanosecond count, over its threads now
  unsigned long long switches = 0;  // voluntary and involuntary, over its threads now
  Clock::time_point at;
};

ProcessCounts counts_of(pid_t pid) {
  ProcessCounts counts;
  counts.at = Clock::now();
  const auto dir = std::filesystem::path("/proc") / std::to_string(pid);
  std::ifstream stat(dir / "stat");
  std::string line;
  std::getline(stat, line);
  // The fields after the command's closing parenthesis, from field 3 on.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0;
  unsigned long long stime = 0;
  for (int number = 3; fields >> field && number <= 15; ++number) {
    if (number == 14) utime = std::stoull(field);
    if (number == 15) stime = std::stoull(field);
  }
  counts.cpu_s = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(dir / "task", error)) {
    std::ifstream schedstat(task.path() / "schedstat");
    unsigned long long on_cpu_ns = 0;
    if (schedstat >> on_cpu_ns) counts.on_cpu_s += static_cast<double>(on_cpu_ns) / 1e9;
    std::ifstream status(task.path() / "status");
    while (std::getline(status, line)) {
      if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
        counts.switches += std::stoull(line.substr(line.find(':') + 1));
    }
  }
  return counts;
}

struct RunFigures {
  std::optional<double> menu_ms;  // after the reference instant of tick 1596
  std::optional<double> bell_ms;  // after the reference instant of tick 2006
  std::optional<double> cpu_percent;
  std::optional<double> on_cpu_percent;
  std::optional<double> wakeups_per_s;
  std::string failure;
};

RunFigures failed(const char* why) {
  RunFigures figures;
  figures.failure = why;
  return figures;
}

void add_load(RunFigures& figures, const ProcessCounts& from, const ProcessCounts& to) {
  const double wall = std::chrono::duration<double>(to.at - from.at).count();
  if (wall <= 0) return;
  figures.cpu_percent = 100 * (to.cpu_s - from.cpu_s) / wall;
  figures.on_cpu_percent = 100 * (to.on_cpu_s - from.on_cpu_s) / wall;
  figures.wakeups_per_s = static_cast<double>(to.switches - from.switches) / wall;
}

// The menu, then a refused choice whose two beeps wait for the tune's end,
// then the choice to quit.
bool menu_and_beeps(PtySession& session, RunFigures& figures) {
  if (!session.wait_for_text("Please Choose One?")) {
    figures.failure = "no menu";
    return false;
  }
  if (!refused_choice_beeps(session)) {
    figures.failure = "no beeps";
    return false;
  }
  return true;
}

void quit(PtySession& session) {
  session.send("3\r");
  session.wait_for_exit();
}

enum class Loss { none, killed, frozen };

RunFigures run_with_server(Loss loss) {
  RunFigures figures;
  PrivateSoundServer server;
  MonitorRecording recording(server);
  if (!recording.wait_for_samples(MonitorRecording::rate() / 10)) return failed("the recorder did not start");
  const TempDir dir;
  const auto session = start_with_sound_server(TVG_BINARY, server, dir);
  if (!recording.wait_for_sound()) return failed("no sound recorded");
  const ProcessCounts at_first_note = counts_of(session->pid());
  const auto origin = tune_origin(recording);
  if (!origin) return failed("the recording began after the first note");
  if (loss != Loss::none) {
    recording.wait_for_samples(*origin + tvg::first_sample_of_tick(kLossTick, MonitorRecording::rate()));
  }
  const auto heard_completion = heard_tick(recording, *origin, kCompletionTick);
  const auto heard_end = heard_tick(recording, *origin, kEndTick);
  if (loss == Loss::killed) server.kill_now();
  if (loss == Loss::frozen) server.freeze();
  if (!menu_and_beeps(*session, figures)) return figures;
  const auto menu = menu_instant(*session);
  if (loss == Loss::none) add_load(figures, at_first_note, counts_of(session->pid()));
  const auto bells = session->bell_times();
  if (menu && heard_completion) figures.menu_ms = ms(*menu - *heard_completion);
  if (!bells.empty() && heard_end) figures.bell_ms = ms(bells.front() - *heard_end);
  quit(*session);
  return figures;
}

// The silent output has no heard clock of its own to compare with: its tick
// 0 is taken as the instant the program's first output reached the
// terminal, which it writes when it sets the console up, just before the
// tune starts.
RunFigures run_silent() {
  RunFigures figures;
  PrivateSoundServer server;
  const TempDir dir;
  const auto session = start_with_sound_server(TVG_BINARY, server, dir, {"--quiet"});
  if (!session->wait_for([&] { return !session->raw_output().empty(); }, "the first output"))
    return failed("no output");
  const ProcessCounts at_start = counts_of(session->pid());
  const auto tick0 = session->arrival_of(0);
  if (!menu_and_beeps(*session, figures)) return figures;
  const auto menu = menu_instant(*session);
  add_load(figures, at_start, counts_of(session->pid()));
  const auto bells = session->bell_times();
  if (menu && tick0) figures.menu_ms = ms(*menu - (*tick0 + tick_start(kCompletionTick)));
  if (!bells.empty() && tick0) figures.bell_ms = ms(bells.front() - (*tick0 + tick_start(kEndTick)));
  quit(*session);
  return figures;
}

using Figure = std::optional<double> RunFigures::*;

// Median and the value farthest from zero, of the runs that gave one.
std::string spread(const std::vector<RunFigures>& runs, Figure figure, const char* unit, int decimals) {
  std::vector<double> values;
  for (const auto& run : runs)
    if (const auto v = run.*figure) values.push_back(*v);
  if (values.empty()) return "none measured";
  std::vector<double> sorted = values;
  std::ranges::sort(sorted);
  const double median = sorted[sorted.size() / 2];
  const double worst = *std::ranges::max_element(values, {}, [](double v) { return std::fabs(v); });
  char text[128];
  (void)std::snprintf(text, sizeof text, "median %+.*f %s, worst %+.*f %s (%zu runs)", decimals, median, unit,
                      decimals, worst, unit, values.size());
  return text;
}

// One line: the label (padded to its column), the spread, then the note.
void print_row(const char* label, const std::vector<RunFigures>& runs, Figure figure, const char* unit,
               int decimals, const char* note = "") {
  std::printf("  %s%s%s\n", label, spread(runs, figure, unit, decimals).c_str(), note);
}

std::vector<RunFigures> runs_of(const std::function<RunFigures()>& run) {
  std::vector<RunFigures> runs;
  for (int i = 0; i < kRuns; ++i) {
    runs.push_back(run());
    if (!runs.back().failure.empty()) std::printf("  (a run failed: %s)\n", runs.back().failure.c_str());
  }
  return runs;
}

void print_screen_and_load(const std::vector<RunFigures>& runs, bool load) {
  print_row("menu after tick 1596:    ", runs, &RunFigures::menu_ms, "ms", 2, " (aim: within +-3 ms)");
  print_row("first beep after 2006:   ", runs, &RunFigures::bell_ms, "ms", 2, " (aim: within +-3 ms)");
  if (!load) return;
  print_row("CPU during the tune:     ", runs, &RunFigures::cpu_percent, "%", 2,
            " of wall, utime+stime (aim: at most 1 %)");
  print_row("the same from schedstat:  ", runs, &RunFigures::on_cpu_percent, "%", 3,
            " (nanoseconds, the threads alive at the menu)");
  print_row("wake-ups during the tune: ", runs, &RunFigures::wakeups_per_s, "/s", 0);
}

}  // namespace

int main() {
  try {
    std::printf(
        "Sound server (PulseAudio null sink, recorded; CPU and wake-ups from the first note heard to the "
        "menu):\n");
    print_screen_and_load(runs_of([] { return run_with_server(Loss::none); }), true);
    std::printf(
        "Silent output (--quiet; tick 0 = arrival of the program's first output; CPU from then to the "
        "menu):\n");
    print_screen_and_load(runs_of(run_silent), true);
    std::printf("Server killed at heard tick %llu (lateness against the ticks as the tune had them):\n",
                static_cast<unsigned long long>(kLossTick));
    const auto killed = runs_of([] { return run_with_server(Loss::killed); });
    print_row("menu late by:            ", killed, &RunFigures::menu_ms, "ms", 2,
              " (aim: at most one tick, 1.72 ms)");
    print_row("first beep late by:      ", killed, &RunFigures::bell_ms, "ms", 2);
    std::printf("Server frozen (SIGSTOP) at heard tick %llu:\n", static_cast<unsigned long long>(kLossTick));
    const auto frozen = runs_of([] { return run_with_server(Loss::frozen); });
    print_row("menu late by:            ", frozen, &RunFigures::menu_ms, "ms", 1, " (aim: at most 120 ms)");
    print_row("first beep late by:      ", frozen, &RunFigures::bell_ms, "ms", 1);
  } catch (const std::exception& error) {
    std::printf("the sound server could not be used: %s\n", error.what());
    return 1;
  }
  return 0;
}
