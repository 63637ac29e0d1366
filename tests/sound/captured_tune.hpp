// What the sound tests share: an ALSA configuration whose default device
// writes a WAV file through ALSA's own file plugin, a WAV reader, and the
// check of a captured start-up tune against its timetable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tvg::test {

// A configuration that loads the system's alsa.conf first, then makes the
// default device a file plugin (format wav) over the null plugin.
std::filesystem::path write_wav_capture_config(const std::filesystem::path& dir,
                                               const std::filesystem::path& wav);
// The same file plugin as the device `name`, while the default device is a
// sound card that does not exist.
std::filesystem::path write_named_capture_config(const std::filesystem::path& dir,
                                                 const std::filesystem::path& wav, const std::string& name);
// A configuration whose default device is a sound card that does not exist.
std::filesystem::path write_missing_card_config(const std::filesystem::path& dir);

struct Wav {
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;
  std::uint16_t bits = 0;
  std::vector<std::int16_t> samples;
};
// nullopt when the file is missing or is no 16-bit PCM WAV.
std::optional<Wav> read_wav(const std::filesystem::path& file);

// The file being written already holds every sample up to the tune's end.
bool wav_holds_whole_tune(const std::filesystem::path& file);

// Checks the samples against the tune's timetable: every entry boundary on
// its ideal sample, every sample at the level the continuous phase gives,
// each note's frequency, silence in pauses and gaps and after the end.
void expect_start_up_tune(const Wav& wav);

}  // namespace tvg::test
