// WAV chunks read with plain byte arithmetic; the tune check builds on the
// wave model and timetable of the player's unit tests.
#include "sound/captured_tune.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/temp_dir.hpp"
#include "tune/startup_tune_fixture.hpp"
#include "tune/tick_time.hpp"
#include "tune/wave_model.hpp"

namespace tvg::test {

namespace {
std::uint32_t little_endian(const std::vector<unsigned char>& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

// The system's configuration, then the devices a test puts over it.
std::string over_system_config(const std::string& devices) {
  return "</usr/share/alsa/alsa.conf>\n" + devices;
}

// The default device a sound card that does not exist.
constexpr const char* kMissingCardDefault =
    "pcm.!default {\n"
    "  type hw\n"
    "  card \"NoSuchCard\"\n"
    "}\n";

// An ALSA PCM of the file plugin: every sample written to `wav`, the null
// device behind it.
std::string file_capture_pcm(const std::string& name, const std::filesystem::path& wav) {
  return "pcm." + name + " {\n  type file\n  slave.pcm \"null\"\n  file \"" + wav.string() +
         "\"\n  format \"wav\"\n}\n";
}

}  // namespace

std::filesystem::path write_wav_capture_config(const std::filesystem::path& dir,
                                               const std::filesystem::path& wav) {
  auto config = dir / "capture.conf";
  write_file(config, over_system_config(file_capture_pcm("!default", wav)));
  return config;
}

std::filesystem::path write_named_capture_config(const std::filesystem::path& dir,
                                                 const std::filesystem::path& wav, const std::string& name) {
  auto config = dir / "named.conf";
  write_file(config, over_system_config(kMissingCardDefault + file_capture_pcm(name, wav)));
  return config;
}

std::filesystem::path write_missing_card_config(const std::filesystem::path& dir) {
  auto config = dir / "missing.conf";
  write_file(config, over_system_config(kMissingCardDefault));
  return config;
}

std::optional<Wav> read_wav(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
  if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
      std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE") {
    return std::nullopt;
  }
  Wav wav;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
    std::size_t size = little_endian(bytes, at + 4, 4);
    at += 8;
    if (id == "fmt " && at + 16 <= bytes.size()) {
      if (little_endian(bytes, at, 2) != 1) return std::nullopt;  // PCM
      wav.channels = static_cast<std::uint16_t>(little_endian(bytes, at + 2, 2));
      wav.rate = little_endian(bytes, at + 4, 4);
      wav.bits = static_cast<std::uint16_t>(little_endian(bytes, at + 14, 2));
    } else if (id == "data") {
      // A writer that could not go back to fill in the size leaves it open.
      size = std::min(size, bytes.size() - at);
      for (std::size_t i = 0; i + 1 < size; i += 2) {
        wav.samples.push_back(static_cast<std::int16_t>(little_endian(bytes, at + i, 2)));
      }
      break;
    }
    at += size + (size & 1);
  }
  if (wav.bits != 16 || wav.rate == 0) return std::nullopt;
  return wav;
}

bool wav_holds_whole_tune(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> header(44);
  if (!in.read(reinterpret_cast<char*>(header.data()), 44)) return false;
  const std::uint32_t rate = little_endian(header, 24, 4);
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  return !error && size >= header.size() + 2 * first_sample_of_tick(kEndTick, rate);
}

void expect_start_up_tune(const Wav& wav) {
  ASSERT_EQ(wav.channels, 1);
  const std::uint32_t rate = wav.rate;
  const std::uint64_t end = first_sample_of_tick(kEndTick, rate);
  ASSERT_GE(wav.samples.size(), end);
  // After the end at most the buffer's silence written before the end was
  // heard follows.
  EXPECT_LE(wav.samples.size() - end, rate / 10U);
  for (std::size_t n = end; n < wav.samples.size(); ++n) {
    ASSERT_EQ(wav.samples[n], 0) << "sound after the end, sample " << n;
  }

  // The amplitude is the output's choice; every tone sample has it.
  std::int16_t amplitude = 0;
  for (const auto s : wav.samples) {
    if (s != 0) {
      amplitude = static_cast<std::int16_t>(std::abs(s));
      break;
    }
  }
  ASSERT_GT(amplitude, 0) << "no sound at all";
  const auto comparison =
      compare_with_square_wave(std::span(wav.samples).first(end), rate, amplitude, scheduled_divisor);
  EXPECT_EQ(comparison.mismatches, 0U) << comparison.first;

  for (std::size_t i = 0; i < kStartUpSchedule.size(); ++i) {
    const auto& entry = kStartUpSchedule[i];
    const std::uint64_t from = first_sample_of_tick(entry.begin_tick, rate);
    const std::uint64_t to = first_sample_of_tick(
        i + 1 < kStartUpSchedule.size() ? kStartUpSchedule[i + 1].begin_tick : kEndTick, rate);
    if (entry.divisor == 18) continue;
    // The boundary is on its ideal sample: silence just before, tone from it.
    EXPECT_EQ(wav.samples[from - 1], 0) << "entry " << i;
    EXPECT_NE(wav.samples[from], 0) << "entry " << i;
    // Frequency from the first to the last rising edge.
    std::vector<std::uint64_t> rising;
    for (std::uint64_t n = from + 1; n < to; ++n) {
      if (wav.samples[n - 1] < 0 && wav.samples[n] > 0) rising.push_back(n);
    }
    ASSERT_GE(rising.size(), 10U) << "entry " << i;
    const double measured =
        static_cast<double>(rising.size() - 1) * rate / static_cast<double>(rising.back() - rising.front());
    EXPECT_NEAR(measured, 1193180.0 / entry.divisor, 1193180.0 / entry.divisor * 0.005) << "entry " << i;
  }
}

}  // namespace tvg::test
