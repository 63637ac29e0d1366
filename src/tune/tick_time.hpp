// Engine ticks against samples and clock time, in exact integers, so that
// rounding never accumulates over a tune.
#pragma once

#include <cstdint>

namespace tvg {

// The tone generator's input clock, and its cycles per engine tick.
inline constexpr std::uint32_t kToneClockHz = 1193180;
inline constexpr std::uint32_t kCyclesPerTick = 2048;

// The first sample of tick k at `rate` samples a second:
// ceil(k x 2048 x rate / 1,193,180).
std::uint64_t first_sample_of_tick(std::uint64_t tick, std::uint32_t rate);

// The tick that sample `sample` belongs to: the last k whose first sample
// is at most `sample`.
std::uint64_t tick_at_sample(std::uint64_t sample, std::uint32_t rate);

// Nanoseconds from the start of tick 0 to the start of tick k, rounded up.
std::uint64_t tick_start_ns(std::uint64_t tick);

// The tick that has begun last, `ns` nanoseconds after the start of tick 0.
std::uint64_t tick_at_ns(std::uint64_t ns);

}  // namespace tvg
