// What the tests see of an open ALSA device: the rate, period and buffer
// that it granted, which the device keeps to itself.
#pragma once

#include <cstdint>

#include "platform/sound/alsa_device.hpp"

namespace tvg::test {

struct AlsaDeviceProbe {
  static std::uint32_t rate(const AlsaDevice& device) { return device.rate_; }
  static std::uint32_t period_frames(const AlsaDevice& device) { return device.period_; }
  static std::uint32_t buffer_frames(const AlsaDevice& device) { return device.buffer_; }
};

}  // namespace tvg::test
