// What the tests see of an open ALSA output: the rate, period and buffer
// that its device granted, which the output keeps to itself.
#pragma once

#include <cstdint>

#include "platform/sound/audio_alsa.hpp"

namespace tvg::test {

struct AlsaToneOutputProbe {
  static std::uint32_t rate(const AlsaToneOutput& output) { return output.pcm_.rate_; }
  static std::uint32_t period_frames(const AlsaToneOutput& output) { return output.pcm_.period_; }
  static std::uint32_t buffer_frames(const AlsaToneOutput& output) { return output.pcm_.buffer_; }
};

}  // namespace tvg::test
