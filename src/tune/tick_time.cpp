// Conversions between engine ticks, samples and nanoseconds; 128-bit
// intermediates keep them exact for any tick count a run can reach.
#include "tune/tick_time.hpp"

namespace tvg {

namespace {
__extension__ using Wide = unsigned __int128;
constexpr std::uint64_t kNsPerSecond = 1'000'000'000;

std::uint64_t divide_rounding_up(Wide numerator, Wide denominator) {
  return static_cast<std::uint64_t>((numerator + denominator - 1) / denominator);
}
}  // namespace

std::uint64_t first_sample_of_tick(std::uint64_t tick, std::uint32_t rate) {
  return divide_rounding_up(Wide{tick} * kCyclesPerTick * rate, kToneClockHz);
}

std::uint64_t tick_at_sample(std::uint64_t sample, std::uint32_t rate) {
  return static_cast<std::uint64_t>(Wide{sample} * kToneClockHz / (Wide{kCyclesPerTick} * rate));
}

std::uint64_t tick_start_ns(std::uint64_t tick) {
  return divide_rounding_up(Wide{tick} * kCyclesPerTick * kNsPerSecond, kToneClockHz);
}

std::uint64_t tick_at_ns(std::uint64_t ns) {
  return static_cast<std::uint64_t>(Wide{ns} * kToneClockHz / (Wide{kCyclesPerTick} * kNsPerSecond));
}

}  // namespace tvg
