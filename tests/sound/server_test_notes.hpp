// What the tests against the private sound server share: the reasons they
// give when the server's packages cannot do their part, and milliseconds
// for their reports.
#pragma once

#include <chrono>

namespace tvg::test {

inline constexpr const char* kNoRecording =
    "the sink's monitor gives no samples (parec, of pulseaudio-utils)";
inline constexpr const char* kNoSound =
    "nothing reached the sink (ALSA's pulse plugin, of libasound2-plugins)";

inline double ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace tvg::test
