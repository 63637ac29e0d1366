// Figures of the tune player: CPU time of a whole run of the program from its
// start to the menu prompt against the wall time; the largest error of a tone
// change against its ideal instant in the rendered stream; and, with the
// silent output, when play_music returns and the busy state clears against
// ticks 1596 and 2006.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/signals.hpp"
#include "platform/sound/threaded_tone_output.hpp"
#include "tune/music_interpreter.hpp"
#include "tune/square_wave.hpp"
#include "tune/tick_time.hpp"
#include "tune/tune_player.hpp"

namespace {

using namespace tvg;
using Clock = std::chrono::steady_clock;

// Ticks 1596 and 2006 in silent_output_timing belong to this text, so a change to the tune needs
// new numbers there.
constexpr const char* kTune =
    "T180 o2 P2 P8 L8 GGG L2 E-"
    "P24 P8 L8 FFF L2 D";
constexpr double kTickNs = 1e9 * kCyclesPerTick / kToneClockHz;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// CPU time of all threads of a running process, from the scheduler's counts.
double cpu_seconds_of(pid_t pid) {
  // The first number in a thread's schedstat is its time on the CPU in nanoseconds. Threads that
  // have already ended are no longer listed, so the sum covers live ones only. A directory that
  // cannot be opened gives 0, and a file that cannot be read adds nothing.
  double total = 0;
  const auto tasks = std::filesystem::path("/proc") / std::to_string(pid) / "task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream in(task.path() / "schedstat");
    unsigned long long on_cpu_ns = 0;
    if (in >> on_cpu_ns) total += static_cast<double>(on_cpu_ns) / 1e9;
  }
  return total;
}

void cpu_share_of_a_run() {
  std::printf(
      "Whole run, start to menu prompt (the program in stream mode, sound as this machine has it):\n");
  int to_child[2];
  int from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    // If the child kept this write end of its own standard input, it would not see end of input
    // when the parent closes its copy.
    close(to_child[1]);
    close(from_child[0]);
    execl(TVG_BINARY, TVG_BINARY, static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit leaves alone the stdio buffer copied by fork, so a
    // heading still waiting in it is not printed twice.
    _exit(127);
  }
  close(to_child[0]);
  // With the parent's copy closed, the reads below reach end of file once the child's side is
  // closed.
  close(from_child[1]);
  std::string output;
  // A negative value means the prompt has not been seen. It keeps the loop going and later selects
  // the failure message.
  double cpu_at_prompt = -1;
  Clock::duration wall_at_prompt{};
  char buffer[4096];
  while (cpu_at_prompt < 0) {
    pollfd fd{from_child[0], POLLIN, 0};
    // The 20 seconds limit each wait for more output, not the whole run.
    if (poll(&fd, 1, 20000) <= 0) break;
    const ssize_t n = read(from_child[0], buffer, sizeof buffer);
    if (n <= 0) break;
    // Output is gathered, because the prompt may arrive split over two reads.
    output.append(buffer, static_cast<std::size_t>(n));
    if (output.find("Please Choose One?") != std::string::npos) {
      // Wall time is taken first, so the walk through /proc is not counted in it.
      wall_at_prompt = Clock::now() - start;
      cpu_at_prompt = cpu_seconds_of(pid);
    }
  }
  if (write(to_child[1], "3\r", 2) != 2) std::printf("  could not type the choice\n");
  close(to_child[1]);
  // Draining the pipe until end of file keeps the child from blocking on a full pipe while it
  // finishes, which would leave wait4 waiting.
  while (read(from_child[0], buffer, sizeof buffer) > 0) {
  }
  int status = 0;
  rusage usage{};
  // The usage covers the whole child, including threads that ended before the prompt, which the
  // /proc sum misses.
  wait4(pid, &status, 0, &usage);
  const auto wall_to_exit = Clock::now() - start;
  if (cpu_at_prompt < 0) {
    std::printf("  the menu prompt never came\n");
    return;
  }
  const double cpu_to_exit = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::printf("  wall to prompt %.3f s, CPU %.4f s: %.3f %% of wall time (aim: below 1 %%)\n",
              seconds(wall_at_prompt), cpu_at_prompt, 100 * cpu_at_prompt / seconds(wall_at_prompt));
  std::printf("  wall to exit   %.3f s, CPU %.4f s: %.3f %% (exit status %d)\n", seconds(wall_to_exit),
              cpu_to_exit, 100 * cpu_to_exit / seconds(wall_to_exit),
              WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

struct ChangeErrors {
  // Counts switches between tone and silence only; a step from one pitch straight to another is
  // not seen.
  std::size_t changes = 0;
  std::int64_t largest_samples =
      0;                        // rendered change sample minus the first sample at or after the ideal instant
  double largest_fraction = 0;  // rendered change sample minus the ideal instant, in samples
  std::uint64_t samples = 0;
};

// Renders `text` at `rate`, `repeat` times over, and compares each switch
// between tone and silence with the ideal instant of its entry's first tick.
ChangeErrors tone_change_errors(const std::string& text, int repeat, std::uint32_t rate) {
  // The entries' start ticks, from the same interpretation.
  std::vector<std::pair<std::uint64_t, bool>> starts;  // tick, silent
  {
    NoteRing queue;
    MusicInterpreter interpreter;
    std::uint64_t tick = 0;
    for (int i = 0; i < repeat; ++i) {
      MusicReader reader(text);
      while (!interpreter.run(reader, queue).text_read || queue.size() != 0) {
        while (auto entry = queue.take_entry()) {
          starts.emplace_back(tick, entry->divisor == kSilentDivisor);
          tick += entry->duration;
        }
      }
    }
  }
  NoteQueue queue;
  MusicInterpreter interpreter;
  TickEngine engine(queue);
  SquareWaveRenderer renderer(engine, rate);
  std::vector<std::int16_t> block(rate / 200);  // 5 ms, as the device's period
  ChangeErrors errors;
  std::size_t next = 0;
  bool was_silent = true;
  std::uint64_t sample = 0;
  bool started = false;
  MusicReader reader(text);
  int rounds = 0;
  bool text_done = false;
  for (;;) {
    if (!text_done) {
      const auto progress = interpreter.run(reader, queue.notes);
      if (progress.text_read) {
        if (++rounds == repeat) {
          text_done = true;
        } else {
          reader = MusicReader(text);
        }
      }
      if (!started) {
        start_playback(queue);
        engine.begin_if_started();
        renderer.begin();
        started = true;
      }
    }
    const std::size_t sounded = renderer.render(block);
    for (std::size_t i = 0; i < sounded; ++i, ++sample) {
      const bool silent = block[i] == 0;
      if (silent == was_silent) continue;
      was_silent = silent;
      // The entry that begins here is the latest one started at or before it.
      while (next + 1 < starts.size() && first_sample_of_tick(starts[next + 1].first, rate) <= sample) {
        ++next;
      }
      const double ideal = static_cast<double>(starts[next].first) * kCyclesPerTick * rate / kToneClockHz;
      const auto ceiling = static_cast<std::int64_t>(std::ceil(ideal - 1e-9));
      const std::int64_t error = static_cast<std::int64_t>(sample) - ceiling;
      if (std::llabs(error) > std::llabs(errors.largest_samples)) errors.largest_samples = error;
      errors.largest_fraction = std::max(errors.largest_fraction, static_cast<double>(sample) - ideal);
      ++errors.changes;
    }
    // Heard as soon as rendered, as by a device with nothing between the
    // two: the engine renders no further ahead of the heard tick than a
    // device's buffer.
    if (sample != 0) (void)engine.heard(tick_at_sample(sample - 1, rate));
    if (sounded < block.size()) break;
  }
  errors.samples = sample;
  return errors;
}

void tone_change_accuracy() {
  std::printf("Tone changes in the rendered stream against their ideal instants:\n");
  struct Stream {
    const char* name;
    std::string text;
    int repeat;
  };
  const Stream streams[] = {
      {"start-up tune", kTune, 1},
      {"180,000 short notes and pauses", "ML T255 L64 C P64 MN", 90000},
  };
  for (const auto& stream : streams) {
    for (const std::uint32_t rate : {44100U, 48000U}) {
      // The time printed also includes building the list of expected start ticks.
      const auto start = Clock::now();
      const ChangeErrors e = tone_change_errors(stream.text, stream.repeat, rate);
      std::printf(
          "  %-31s at %u Hz: %zu changes over %.1f s of sound, largest error %lld samples "
          "(aim: 0), rendered change at most %.4f samples after the ideal instant; "
          "rendered in %.3f s\n",
          stream.name, rate, e.changes, static_cast<double>(e.samples) / rate,
          static_cast<long long>(e.largest_samples), e.largest_fraction, seconds(Clock::now() - start));
    }
  }
}

void silent_output_timing() {
  std::printf("Silent output, start-up tune (from the play_music call):\n");
  SignalHub signals;  // the program's wait port
  TunePlayer player(signals, [](NoteQueue& queue) { return std::make_unique<ThreadedToneOutput>(queue); });
  for (int run = 1; run <= 3; ++run) {
    const auto start = Clock::now();
    player.play_music(kTune);
    const auto returned = Clock::now() - start;
    player.wait_while_music_busy();
    const auto cleared = Clock::now() - start;
    const double return_late = static_cast<double>(std::chrono::nanoseconds(returned).count()) -
                               static_cast<double>(tick_start_ns(1596));
    const double clear_late = static_cast<double>(std::chrono::nanoseconds(cleared).count()) -
                              static_cast<double>(tick_start_ns(2006));
    std::printf(
        "  run %d: play_music returned %.1f us after tick 1596 began (%.3f ticks; aim: within 1), "
        "busy cleared %.1f us after tick 2006 began (%.3f ticks)\n",
        run, return_late / 1e3, return_late / kTickNs, clear_late / 1e3, clear_late / kTickNs);
  }
}

}  // namespace

int main() {
  // The fork comes first, before this process has created a tune player. The exit status stays 0
  // whatever the figures say.
  cpu_share_of_a_run();
  tone_change_accuracy();
  silent_output_timing();
  return 0;
}
