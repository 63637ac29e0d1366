// The built program with the menu choice 3 coming on its standard input: it
// plays the start-up tune, shows the menu and quits. Its sound goes through
// the default ALSA device, here ALSA's file plugin writing a WAV file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sound/captured_tune.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"
#include "tune/player_fixtures.hpp"
#include "tune/startup_tune_fixture.hpp"
#include "tune/tick_time.hpp"

namespace tvg {
namespace {

struct ProgramRun {
  int status = -1;  // exit status, or -1 when it did not exit in time
  std::chrono::nanoseconds took{};
  std::string stderr_text;
};

// Waits for the child's end until the deadline, then kills it; its wait
// status, or nothing when it had to be killed.
std::optional<int> reap_by(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return status;
}

// Runs the program in `dir` with ALSA_CONFIG_PATH set to `config`, the
// options given and `env` besides. Its standard input is a pipe; "3" and
// Enter go in once `ready_to_quit` holds.
ProgramRun run_program(const std::filesystem::path& dir, const std::filesystem::path& config,
                       const std::function<bool()>& ready_to_quit,
                       const std::vector<std::string>& options = {},
                       const std::vector<std::pair<std::string, std::string>>& env = {}) {
  test::ProgramLaunch launch;
  launch.argv = {TVG_BINARY};
  launch.argv.insert(launch.argv.end(), options.begin(), options.end());
  launch.env = {{"ALSA_CONFIG_PATH", config.string()}};
  launch.env.insert(launch.env.end(), env.begin(), env.end());
  launch.cwd = dir;
  test::reserve_standard_descriptors();
  int keys[2];
  if (pipe2(keys, O_CLOEXEC) != 0) return {};
  test::ChildSetup setup;
  setup.stdin_fd = keys[0];
  setup.stdout_fd = open((dir / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  setup.stderr_fd = open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = setup.stdout_fd >= 0 && setup.stderr_fd >= 0 ? test::start_child(launch, setup) : -1;
  for (const int fd : {setup.stdin_fd, setup.stdout_fd, setup.stderr_fd}) {
    if (fd >= 0) close(fd);
  }
  if (pid < 0) {
    close(keys[1]);
    return {};
  }
  test::eventually(ready_to_quit);
  // A program that has ended already fails the test instead of killing it.
  (void)std::signal(SIGPIPE, SIG_IGN);  // cannot fail for SIGPIPE
  const bool sent = write(keys[1], "3\r", 2) == 2;
  close(keys[1]);
  const std::optional<int> status = reap_by(pid, start + std::chrono::seconds(60));
  ProgramRun run;
  if (!sent || !status) return run;
  run.took = std::chrono::steady_clock::now() - start;
  if (WIFEXITED(*status)) run.status = WEXITSTATUS(*status);
  run.stderr_text = test::read_file(dir / "stderr.txt").value_or("");
  return run;
}

TEST(ProgramSound, StartUpTuneReachesTheDefaultDeviceAsItsTimetable) {
  test::TempDir dir;
  const auto wav_file = dir.path() / "tune.wav";
  // ALSA's null device takes samples as fast as they come, so the program
  // could reach the menu and quit before the tune's tail is written: the
  // choice is typed once the whole tune is in the file.
  const auto whole_tune_written = [&] { return test::wav_holds_whole_tune(wav_file); };
  const ProgramRun run =
      run_program(dir.path(), test::write_wav_capture_config(dir.path(), wav_file), whole_tune_written);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.stderr_text, "");
  const auto wav = test::read_wav(wav_file);
  if (!wav) FAIL() << "no WAV file written";
  test::expect_start_up_tune(*wav);
}

TEST(ProgramSound, WithoutADeviceTheTuneKeepsItsTimeAndNothingIsPrinted) {
  test::TempDir dir;
  const ProgramRun run =
      run_program(dir.path(), test::write_missing_card_config(dir.path()), [] { return true; });
  ASSERT_EQ(run.status, 0);
  // The choice is read only after play_music has returned, in tick 1596.
  EXPECT_GE(run.took.count(), static_cast<long long>(tick_start_ns(test::kCompletionTick)));
  EXPECT_EQ(run.stderr_text, "");
}

// The sound library found first on the library path is no library, or one
// without the calls: no device opens, even where the default one works, and
// nothing is printed; the tune keeps its time in silence.
TEST(ProgramSound, WithoutAWholeSoundLibraryTheTuneKeepsItsTimeInSilence) {
  test::TempDir dir;
  const auto no_library = dir.path() / "no-library";
  std::filesystem::create_directories(no_library);
  test::write_file(no_library / "libasound.so.2", "no library");
  const struct {
    const char* name;
    std::filesystem::path folder;
  } cases[] = {
      {"a file that is no library", no_library},
      {"a library without the calls", std::filesystem::path(TVG_TEST_HELPERS) / "helpers" / "empty-asound"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto wav_file = dir.path() / "tune.wav";
    const ProgramRun run =
        run_program(dir.path(), test::write_wav_capture_config(dir.path(), wav_file), [] { return true; },
                    {"--sound=alsa"}, {{"LD_LIBRARY_PATH", c.folder.string()}});
    ASSERT_EQ(run.status, 0);
    EXPECT_GE(run.took.count(), static_cast<long long>(tick_start_ns(test::kCompletionTick)));
    EXPECT_FALSE(std::filesystem::exists(wav_file)) << "the default device was opened";
    EXPECT_EQ(run.stderr_text, "");
  }
}

// -q (the parse gives --quiet and --sound=none the same choice): the silent
// output, paced by the clock, even where the default device works; the menu
// still waits for the tune's time.
TEST(ProgramSound, QuietPlaysNothingAndKeepsTheTunesTime) {
  test::TempDir dir;
  const auto wav_file = dir.path() / "tune.wav";
  const ProgramRun run = run_program(dir.path(), test::write_wav_capture_config(dir.path(), wav_file),
                                     [] { return true; }, {"-q"});
  ASSERT_EQ(run.status, 0);
  EXPECT_GE(run.took.count(), static_cast<long long>(tick_start_ns(test::kCompletionTick)));
  EXPECT_FALSE(std::filesystem::exists(wav_file)) << "the default device was opened";
  EXPECT_EQ(run.stderr_text, "");
}

// --sound=alsa:NAME plays on the device of that name, here the only one
// that works; --sound=alsa and auto take the default device.
TEST(ProgramSound, SoundOptionPicksTheAlsaDevice) {
  struct Case {
    std::string option;
    bool named_device;
  } const cases[] = {{"--sound=alsa:tvg_capture", true}, {"--sound=alsa", false}, {"--sound=auto", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    test::TempDir dir;
    const auto wav_file = dir.path() / "tune.wav";
    const auto config = c.named_device ? test::write_named_capture_config(dir.path(), wav_file, "tvg_capture")
                                       : test::write_wav_capture_config(dir.path(), wav_file);
    const ProgramRun run =
        run_program(dir.path(), config, [&] { return test::wav_holds_whole_tune(wav_file); }, {c.option});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.stderr_text, "");
    const auto wav = test::read_wav(wav_file);
    if (!wav) FAIL() << "no WAV file written";
    test::expect_start_up_tune(*wav);
  }
}

}  // namespace
}  // namespace tvg
