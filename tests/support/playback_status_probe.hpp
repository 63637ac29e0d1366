// What the tests see of the playback status: the ticks left of the entry
// being heard, which the main flow reads only through the completion rule.
#pragma once

#include <cstdint>

#include "tune/playback_status.hpp"

namespace tvg::test {

struct PlaybackStatusProbe {
  static std::uint32_t remaining_ticks(const PlaybackStatus& status) { return status.remaining_.load(); }
};
inline std::uint32_t remaining_ticks(const PlaybackStatus& status) {
  return PlaybackStatusProbe::remaining_ticks(status);
}

}  // namespace tvg::test
