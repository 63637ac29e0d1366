// The PC speaker output over a pipe read back as input events: the records
// each tone writes, the tune's tones in order, silence whenever the output
// ends, and the signal handlers' silence in a forked child (a fatal signal,
// a termination through the normal end, a stop and its continue). Then what
// can be found of a speaker on a machine with none: a pty, a pipe or a plain
// file is no virtual console and takes no tones.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors.hpp"
#include "platform/host/signals.hpp"
#include "platform/host/speaker_forms.hpp"
#include "platform/pty_support.hpp"
#include "platform/sound/alsa_device.hpp"
#include "platform/sound/audio_output.hpp"
#include "platform/sound/speaker_detect.hpp"
#include "platform/sound/speaker_device.hpp"
#include "platform/sound/threaded_tone_output.hpp"
#include "support/tune_player_probe.hpp"
#include "tune/tune_player.hpp"

namespace tvg {
namespace {

using Tones = std::vector<int>;

// The read end of a pipe that a speaker writes input events into.
class EventPipe {
 public:
  EventPipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    fcntl(read_fd_, F_SETFL, O_NONBLOCK);
  }
  ~EventPipe() {
    close(read_fd_);
    close_write_end();
  }
  EventPipe(const EventPipe&) = delete;
  EventPipe& operator=(const EventPipe&) = delete;

  // A descriptor of the write end for an output to take over.
  int new_write_end() const { return fcntl(write_fd_, F_DUPFD_CLOEXEC, 3); }
  int write_end() const { return write_fd_; }
  void close_write_end() {
    if (write_fd_ >= 0) close(write_fd_);
    write_fd_ = -1;
  }

  // Waits (generously) until `done` holds for the tones read so far.
  bool wait_for(const std::function<bool(const Tones&)>& done,
                std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done(tones_)) {
      if (std::chrono::steady_clock::now() > until || ended_) return done(tones_);
      pollfd p{read_fd_, POLLIN, 0};
      (void)poll(&p, 1, 100);
      read_available();
    }
    return true;
  }
  // Reads until every writer has closed its end.
  const Tones& read_to_end() {
    (void)wait_for([this](const Tones&) { return ended_; });
    return tones_;
  }
  const Tones& read_available() {
    for (;;) {
      char buffer[4096];
      const ssize_t n = read(read_fd_, buffer, sizeof buffer);
      if (n == 0) ended_ = true;
      if (n <= 0) break;
      bytes_.append(buffer, static_cast<std::size_t>(n));
    }
    take_records();
    return tones_;
  }
  // Records other than a tone followed by its sync.
  const std::vector<std::string>& strays() const { return strays_; }

 private:
  void take_records() {
    while (bytes_.size() >= 2 * sizeof(input_event)) {
      input_event tone{};
      input_event sync{};
      std::memcpy(&tone, bytes_.data(), sizeof tone);
      std::memcpy(&sync, bytes_.data() + sizeof tone, sizeof sync);
      bytes_.erase(0, 2 * sizeof(input_event));
      if (tone.type != EV_SND || tone.code != SND_TONE || sync.type != EV_SYN || sync.code != SYN_REPORT ||
          sync.value != 0) {
        strays_.push_back(std::to_string(tone.type) + "/" + std::to_string(tone.code) + " then " +
                          std::to_string(sync.type) + "/" + std::to_string(sync.code));
        continue;
      }
      tones_.push_back(tone.value);
    }
  }

  int read_fd_ = -1;
  int write_fd_ = -1;
  std::string bytes_;
  Tones tones_;
  std::vector<std::string> strays_;
  bool ended_ = false;
};

// A descriptor closed at the end of the scope.
struct OwnedFd {
  explicit OwnedFd(int descriptor) : fd(descriptor) {}
  ~OwnedFd() {
    if (fd >= 0) close(fd);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int fd;
};

bool holds(const Tones& tones, int hz) { return std::find(tones.begin(), tones.end(), hz) != tones.end(); }

TEST(SpeakerForms, InputDeviceTakesTheToneInWholeHzAsOneRecordAndItsSync) {
  const struct {
    std::uint16_t divisor;
    int hz;
  } cases[] = {
      {3043, 392},  // o2 G: 392.1 Hz
      {3836, 311},  // o2 E-flat
      {4058, 294},  // o2 D
      {2386, 500},  // 500.08 Hz: rounded down
      {3, 397727},  // 397726.7 Hz: rounded up
      {65535, 18},  // the lowest tone
      {kSilentDivisor, 0}, {0, 0},
  };
  EventPipe pipe;
  Tones expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.divisor);
    EXPECT_EQ(speaker_hz(c.divisor), static_cast<std::uint32_t>(c.hz));
    EXPECT_TRUE(sound_through(SpeakerForm::input_device, pipe.write_end(), c.divisor));
    expected.push_back(c.hz);
  }
  EXPECT_EQ(pipe.read_available(), expected);
  EXPECT_TRUE(pipe.strays().empty()) << pipe.strays().front();
}

TEST(SpeakerForms, RefusedWriteOrIoctlIsReportedAndLeavesErrnoAlone) {
  EventPipe pipe;
  const OwnedFd read_only(open("/dev/null", O_RDONLY | O_CLOEXEC));
  ASSERT_GE(read_only.fd, 0);
  const struct {
    const char* name;
    SpeakerForm form;
    int fd;
  } cases[] = {
      {"a write to a read-only descriptor", SpeakerForm::input_device, read_only.fd},
      {"a write to a closed descriptor", SpeakerForm::input_device, 1000},
      {"the console's ioctl on a pipe", SpeakerForm::console, pipe.write_end()},
      {"the console's ioctl on /dev/null", SpeakerForm::console, read_only.fd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    errno = 1234;
    EXPECT_FALSE(sound_through(c.form, c.fd, 3043));
    EXPECT_EQ(errno, 1234);
  }
  EXPECT_TRUE(pipe.read_available().empty()) << "the console form wrote to the pipe";
}

// The tone output with the speaker over `fd` for its device.
std::unique_ptr<ToneOutput> speaker_output(NoteQueue& queue, int fd) {
  return std::make_unique<ThreadedToneOutput>(queue, [fd](TickEngine& engine) {
    return std::make_unique<SpeakerDevice>(engine, fd, SpeakerForm::input_device);
  });
}

// A player on the speaker output over the pipe, in this process.
struct SpeakerPlayer {
  explicit SpeakerPlayer(const EventPipe& pipe)
      : player(signals, [&pipe](NoteQueue& queue) { return speaker_output(queue, pipe.new_write_end()); }) {}
  SignalHub signals;
  TunePlayer player;
};

TEST(SpeakerToneOutput, SetsEachToneOnceInOrderAndIsSilentWhenItEnds) {
  const struct {
    const char* name;
    std::string text;
    bool wait_for_end;
    Tones expected;
  } cases[] = {
      // Six ticks a note, seven a pause: G, E-flat, a pause, D.
      {"a tune to its end", "T255 L64 o2 G E- P64 D", true, {392, 311, 0, 294, 0}},
      {"a note cut by the end of the output", "MB T32 L1 o2 G", false, {392, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EventPipe pipe;
    {
      SpeakerPlayer p(pipe);
      pipe.close_write_end();  // the output holds its own
      p.player.play_music(c.text);
      if (c.wait_for_end) p.player.wait_while_music_busy();
      ASSERT_TRUE(pipe.wait_for([](const Tones& t) { return !t.empty(); }));
    }
    EXPECT_EQ(pipe.read_to_end(), c.expected) << "the output's end closes its descriptor, too";
    EXPECT_TRUE(pipe.strays().empty());
  }
}

TEST(SpeakerToneOutput, StopMusicSilencesMidNote) {
  EventPipe pipe;
  SpeakerPlayer p(pipe);
  p.player.play_music("MB T32 L1 o2 G");
  ASSERT_TRUE(pipe.wait_for([](const Tones& t) { return holds(t, 392); }));
  p.player.stop_music();
  EXPECT_FALSE(test::music_busy(p.player));
  // The loop acknowledges the stop, then the device silences: microseconds.
  EXPECT_TRUE(pipe.wait_for([](const Tones& t) { return t.size() >= 2; }));
  EXPECT_EQ(pipe.read_available(), (Tones{392, 0}));
}

// ---- The handlers' silence, in a child ---------------------------------

// The child: a long note on the speaker over `fd`, played until a signal
// ends it. A termination ends through the normal way out, the output's end.
[[noreturn]] void play_until_signalled(int fd) {
  setpgid(0, 0);  // a group of its own, not orphaned: SIGTSTP stops it
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  int status = 3;
  try {
    SignalHub signals;
    TunePlayer player(signals, [fd](NoteQueue& queue) { return speaker_output(queue, fd); });
    player.play_music("ML T32 L1 o2 GGGGGGGGGGGGGGGG");  // two minutes of one tone
    status = 4;
  } catch (const TerminationSignal& signal) {
    status = 128 + signal.signo;
  } catch (...) {
    status = 5;
  }
  _exit(status);
}

// The child playing on the pipe; killed and reaped if a test leaves early.
class PlayingChild {
 public:
  explicit PlayingChild(EventPipe& pipe) : pid_(fork()) {
    if (pid_ == 0) play_until_signalled(pipe.write_end());
    pipe.close_write_end();
  }
  ~PlayingChild() {
    if (pid_ <= 0 || reaped_) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  PlayingChild(const PlayingChild&) = delete;
  PlayingChild& operator=(const PlayingChild&) = delete;

  bool started() const { return pid_ > 0; }
  void signal(int signo) const { kill(pid_, signo); }
  // The status waitpid gives; -1 when it fails.
  int wait(int options = 0) {
    int status = 0;
    if (waitpid(pid_, &status, options) != pid_) return -1;
    reaped_ = !WIFSTOPPED(status);
    return status;
  }

 private:
  pid_t pid_;
  bool reaped_ = false;
};

// While the tone sounds the child gets `signo`; the last tone it wrote is
// silence.
TEST(SpeakerSilence, EveryWayOutOfTheChildLeavesTheSpeakerSilent) {
  enum class Ending { killed, terminated };
  const struct {
    const char* name;
    int signo;
    Ending ending;
  } cases[] = {
      {"SIGSEGV", SIGSEGV, Ending::killed},     {"SIGABRT", SIGABRT, Ending::killed},
      {"SIGQUIT", SIGQUIT, Ending::killed},     {"SIGBUS", SIGBUS, Ending::killed},
      {"SIGFPE", SIGFPE, Ending::killed},       {"SIGILL", SIGILL, Ending::killed},
      {"SIGTERM", SIGTERM, Ending::terminated}, {"SIGHUP", SIGHUP, Ending::terminated},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EventPipe pipe;
    PlayingChild child(pipe);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(pipe.wait_for([](const Tones& t) { return holds(t, 392); })) << "the tone never sounded";
    child.signal(c.signo);
    const int status = child.wait();
    if (c.ending == Ending::killed) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signo) << "status " << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.signo) << "status " << status;
    }
    EXPECT_EQ(pipe.read_to_end(), (Tones{392, 0}));
  }
}

TEST(SpeakerSilence, SilentWhileStoppedAndTheToneSoundsAgainOnContinue) {
  EventPipe pipe;
  PlayingChild child(pipe);
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(pipe.wait_for([](const Tones& t) { return holds(t, 392); }));
  child.signal(SIGTSTP);
  const int stopped = child.wait(WUNTRACED);
  ASSERT_TRUE(WIFSTOPPED(stopped)) << "status " << stopped;
  // The silence was written before the stop.
  EXPECT_EQ(pipe.read_available(), (Tones{392, 0})) << "while stopped";
  child.signal(SIGCONT);
  EXPECT_TRUE(pipe.wait_for([](const Tones& t) { return t.size() >= 3; }));
  EXPECT_EQ(pipe.read_available(), (Tones{392, 0, 392})) << "after the continue";
  child.signal(SIGTERM);
  const int status = child.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << "status " << status;
  EXPECT_EQ(pipe.read_to_end(), (Tones{392, 0, 392, 0}));
}

// ---- Finding the speaker --------------------------------------------------

TEST(SpeakerDetection, NoPtyPipeOrFileIsAConsoleOrTakesTones) {
  testing::Pty pty;
  EventPipe pipe;
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tvg-speaker-" + std::to_string(getpid()));
  std::ofstream(file) << "x";
  const OwnedFd plain(open(file.c_str(), O_RDWR | O_CLOEXEC));
  const OwnedFd null(open("/dev/null", O_RDWR | O_CLOEXEC));
  std::filesystem::remove(file);  // the descriptor keeps it
  ASSERT_GE(plain.fd, 0);
  ASSERT_GE(null.fd, 0);
  const struct {
    const char* name;
    int fd;
  } cases[] = {
      {"a pty's slave", pty.slave}, {"a pty's master", pty.master}, {"a pipe", pipe.write_end()},
      {"a plain file", plain.fd},   {"/dev/null", null.fd},         {"a closed descriptor", 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(is_virtual_console(c.fd));
    EXPECT_FALSE(takes_tones(c.fd));
  }
}

// Event nodes that are no devices: a FIFO (whose opening for writing must not
// wait for a reader), plain files, and names that only look alike.
TEST(SpeakerDetection, FindsNoSpeakerAmongNodesThatAreNone) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tvg-input-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  ASSERT_EQ(mkfifo((folder / "event0").c_str(), 0600), 0);
  for (const char* name : {"event1", "event10", "mouse0", "eventx", "event"})
    std::ofstream(folder / name) << "";
  EXPECT_EQ(open_pc_speaker(folder), -1);
  EXPECT_EQ(open_pc_speaker(folder / "missing"), -1);
  std::filesystem::remove_all(folder);
}

TEST(SpeakerDetection, RouteByChoiceAndWhatTheHostHas) {
  using Output = SoundChoice::Output;
  const struct {
    Output output;
    bool console;
    bool speaker_device;
    SpeakerRoute route;
  } cases[] = {
      {Output::speaker, true, true, SpeakerRoute::console},
      {Output::speaker, true, false, SpeakerRoute::console},  // the console cannot tell: it is tried
      {Output::speaker, false, true, SpeakerRoute::input_device},
      {Output::speaker, false, false, SpeakerRoute::none},
      {Output::automatic, true, true, SpeakerRoute::console},
      {Output::automatic, true, false, SpeakerRoute::none},
      {Output::automatic, false, true, SpeakerRoute::none},  // not on a console: ALSA's turn
      {Output::automatic, false, false, SpeakerRoute::none},
      {Output::alsa, true, true, SpeakerRoute::none},
      {Output::none, true, true, SpeakerRoute::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "output " << static_cast<int>(c.output) << ", console " << c.console
                                      << ", device " << c.speaker_device);
    EXPECT_EQ(speaker_route(c.output, c.console, c.speaker_device), c.route);
  }
}

// A child whose controlling terminal and standard streams are a pty opens
// the device for `output` under the ALSA configuration `config`; its exit
// status tells which device it got.
int output_kind_on_a_pty(SoundChoice::Output output, const std::filesystem::path& config) {
  testing::Pty pty;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    setsid();
    if (ioctl(pty.slave, TIOCSCTTY, 0) != 0) _exit(10);
    for (int fd = 0; fd <= 2; ++fd) dup2(pty.slave, fd);
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);  // NOLINT(concurrency-mt-unsafe): a forked child
    if (open_virtual_console() != -1) _exit(11);
    NoteQueue queue;
    TickEngine engine(queue);
    const auto opened = open_tone_device(engine, SoundChoice{.output = output});
    const ToneDevice* const got = opened.get();
    if (got == nullptr) _exit(0);
    if (dynamic_cast<const AlsaDevice*>(got) != nullptr) _exit(1);
    _exit(dynamic_cast<const SpeakerDevice*>(got) != nullptr ? 2 : 3);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SpeakerDetection, OnAPtyAutoTakesAlsaOrSilenceAndSpeakerSilence) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tvg-alsa-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto null_device = folder / "null.conf";
  const auto missing_card = folder / "missing.conf";
  std::ofstream(null_device) << "</usr/share/alsa/alsa.conf>\npcm.!default { type null }\n";
  std::ofstream(missing_card) << "</usr/share/alsa/alsa.conf>\npcm.!default { type hw card 99 }\n";
  enum Kind { silent = 0, alsa = 1 };
  const struct {
    const char* name;
    SoundChoice::Output output;
    std::filesystem::path config;
    int kind;
  } cases[] = {
      {"auto with a sound device", SoundChoice::Output::automatic, null_device, alsa},
      {"auto without one", SoundChoice::Output::automatic, missing_card, silent},
      {"speaker, even with a sound device", SoundChoice::Output::speaker, null_device, silent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(output_kind_on_a_pty(c.output, c.config), c.kind)
        << "0 none (silent), 1 alsa, 2 speaker, 10 no controlling pty, 11 taken for a console";
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tvg
