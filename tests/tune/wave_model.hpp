// The square wave a divisor schedule should give, sample by sample: the tick
// of a sample from the tick period, the level from a phase accumulated in
// long double. Samples within 1e-9 of a period of a level edge may take
// either level.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <sstream>
#include <string>

namespace tvg::test {

using DivisorAtTick = std::function<std::uint16_t(std::uint64_t)>;

struct WaveComparison {
  std::uint64_t mismatches = 0;
  std::string first;  // the first mismatch, described
};

// The tick that sample n belongs to: the last k with k x 2048 x rate <=
// n x 1,193,180.
inline std::uint64_t tick_of_sample(std::uint64_t n, std::uint32_t rate) {
  return n * 1193180U / (std::uint64_t{2048} * rate);
}

inline WaveComparison compare_with_square_wave(std::span<const std::int16_t> samples, std::uint32_t rate,
                                               std::int16_t amplitude, const DivisorAtTick& divisor_at) {
  WaveComparison result;
  long double phase = 0;  // in periods, starting at sample 0
  for (std::uint64_t n = 0; n < samples.size(); ++n) {
    const std::uint64_t tick = tick_of_sample(n, rate);
    const std::uint16_t divisor = divisor_at(tick);
    const long double fraction = phase - std::floor(phase);
    const bool silent = divisor == 18;
    const std::int16_t expected =
        silent ? std::int16_t{0} : (fraction < 0.5L ? amplitude : static_cast<std::int16_t>(-amplitude));
    const bool on_an_edge = std::fabs(fraction - 0.5L) < 1e-9L || fraction < 1e-9L || fraction > 1 - 1e-9L;
    if (samples[n] != expected && (silent || !on_an_edge)) {
      if (result.mismatches++ == 0) {
        std::ostringstream out;
        out << "sample " << n << " (tick " << tick << ", divisor " << divisor << "): " << samples[n]
            << " instead of " << expected;
        result.first = out.str();
      }
    }
    phase += 1193180.0L / (static_cast<long double>(divisor) * rate);
    phase -= std::floor(phase);
  }
  return result;
}

}  // namespace tvg::test
