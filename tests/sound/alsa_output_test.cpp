// The ALSA output in this process, its default device pointed at ALSA's file
// plugin; the choice of the silent output when no device opens; and the
// sound library's table, loaded or not.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/host/signals.hpp"
#include "platform/sound/alsa_library.hpp"
#include "platform/sound/audio_alsa.hpp"
#include "platform/sound/audio_output.hpp"
#include "platform/sound/audio_silent.hpp"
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
    SignalHub signals;
    const AlsaToneOutput* alsa = nullptr;
    TunePlayer player(signals, [&](NoteQueue& queue) {
      auto output = AlsaToneOutput::open(queue);
      alsa = output.get();
      return output;
    });
    ASSERT_NE(alsa, nullptr);
    // At most 150 ms buffered ahead of what is heard.
    using Granted = test::AlsaToneOutputProbe;
    EXPECT_LE(Granted::buffer_frames(*alsa), Granted::rate(*alsa) * 3U / 20U);
    EXPECT_LE(Granted::period_frames(*alsa), Granted::buffer_frames(*alsa));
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

TEST(AlsaToneOutput, NoDeviceGivesTheSilentOutputAndPrintsNothing) {
  test::TempDir dir;
  use_alsa_config(test::write_missing_card_config(dir.path()));
  NoteQueue queue;
  CapturedStderr captured(dir.path() / "stderr.txt");
  auto output = open_tone_output(queue, SoundChoice{});
  const std::string printed = captured.restore();
  ASSERT_TRUE(output);
  EXPECT_NE(dynamic_cast<const SilentToneOutput*>(output.get()), nullptr);
  EXPECT_EQ(printed, "");
}

// Every call of the table is found in the library, and a library that is not
// there gives no table (the output then opens no device: the silent one).
TEST(AlsaLibrary, LoadsEveryCallOrNone) {
  AlsaLibrary table{};
  ASSERT_TRUE(load_alsa_library("libasound.so.2", table));
  EXPECT_EQ(table.pcm_open, &snd_pcm_open);
  EXPECT_EQ(table.sw_params, &snd_pcm_sw_params);
  EXPECT_NE(alsa_library(), nullptr);
  AlsaLibrary missing{};
  EXPECT_FALSE(load_alsa_library("libtvg-no-such-sound-library.so.0", missing));
}

}  // namespace
}  // namespace tvg
