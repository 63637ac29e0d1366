// The ALSA output in this process, its default device pointed at ALSA's file
// plugin; no device, and nothing printed, when none opens; and the sound
// library's table.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/host/signals.hpp"
#include "platform/sound/alsa_device.hpp"
#include "platform/sound/alsa_library.hpp"
#include "platform/sound/audio_output.hpp"
#include "sound/captured_tune.hpp"
#include "support/alsa_output_probe.hpp"
#include "support/temp_dir.hpp"
#include "tune/player_fixtures.hpp"
#include "tune/startup_tune_fixture.hpp"
#include "tune/tune_player.hpp"

namespace tvg {
namespace {

void use_alsa_config(const std::filesystem::path& config) {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): at the start of a test, before its output thread exists
  setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  snd_config_update_free_global();  // read the new one at the next open
}

// Standard error of this process goes to a file while it lives.
class CapturedStderr {
 public:
  explicit CapturedStderr(const std::filesystem::path& file) : file_(file) {
    saved_ = dup(2);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw std::runtime_error("cannot open " + file.string());
    dup2(fd, 2);
    close(fd);
  }
  ~CapturedStderr() { restore(); }
  std::string restore() {
    if (saved_ >= 0) {
      dup2(saved_, 2);
      close(saved_);
      saved_ = -1;
    }
    std::ifstream in(file_);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  std::filesystem::path file_;
  int saved_ = -1;
};

TEST(AlsaToneOutput, TuneThroughTheDefaultDeviceIsTheTimetablesSquareWave) {
  test::TempDir dir;
  const auto wav_file = dir.path() / "tune.wav";
  use_alsa_config(test::write_wav_capture_config(dir.path(), wav_file));
  {
    // At most 150 ms buffered ahead of what is heard.
    NoteQueue queue;
    TickEngine engine(queue);
    const auto device = AlsaDevice::open(engine);
    ASSERT_NE(device, nullptr);
    using Granted = test::AlsaDeviceProbe;
    EXPECT_LE(Granted::buffer_frames(*device), Granted::rate(*device) * 3U / 20U);
    EXPECT_LE(Granted::period_frames(*device), Granted::buffer_frames(*device));
  }
  {
    SignalHub signals;
    TunePlayer player(signals, [](NoteQueue& queue) {
      return open_tone_output(queue, SoundChoice{.output = SoundChoice::Output::alsa});
    });
    player.init_music();
    player.play_music(test::kStartUpTune);
    player.wait_while_music_busy();
    // The null device behind the file takes samples faster than real time;
    // let the tail reach the file before the output goes.
    EXPECT_TRUE(test::eventually([&] { return test::wav_holds_whole_tune(wav_file); }));
  }  // closing the device completes the file
  const auto wav = test::read_wav(wav_file);
  if (!wav) FAIL() << "no WAV file written";
  test::expect_start_up_tune(*wav);
}

// Neither the automatic choice nor ALSA's own finds a device, and the sound
// library says nothing of it: the output keeps the tune's time in silence.
TEST(AlsaToneOutput, NoDeviceOpensAndNothingIsPrinted) {
  test::TempDir dir;
  use_alsa_config(test::write_missing_card_config(dir.path()));
  NoteQueue queue;
  TickEngine engine(queue);
  CapturedStderr captured(dir.path() / "stderr.txt");
  const auto automatic = open_tone_device(engine, SoundChoice{});
  const auto alsa = open_tone_device(engine, SoundChoice{.output = SoundChoice::Output::alsa});
  const std::string printed = captured.restore();
  EXPECT_EQ(automatic, nullptr);
  EXPECT_EQ(alsa, nullptr);
  EXPECT_EQ(printed, "");
}

// Every call of the table is the library's own. (A library that does not
// load, or lacks a call, is the program's test: ProgramSound.)
TEST(AlsaLibrary, EveryCallIsTheLibrarysOwn) {
  const AlsaLibrary* const table = alsa_library();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->pcm_open, &snd_pcm_open);
  EXPECT_EQ(table->pcm_writei, &snd_pcm_writei);
  EXPECT_EQ(table->sw_params, &snd_pcm_sw_params);
}

}  // namespace
}  // namespace tvg
