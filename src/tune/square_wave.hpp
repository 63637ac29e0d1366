// The square-wave renderer: runs the tick engine in sample time and turns
// its divisor into samples. Pure: the output that writes them is platform's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "tune/tick_engine.hpp"

namespace tvg {

class SquareWaveRenderer {
 public:
  static constexpr std::int16_t kDefaultAmplitude = 6000;

  SquareWaveRenderer(TickEngine& engine, std::uint32_t rate, std::int16_t amplitude = kDefaultAmplitude);

  // A new playback: its sample 0 is the first sample of tick 0.
  void begin();
  // Fills `out` with the next samples. Samples after the queue ran dry are
  // 0. Returns how many samples came before that (out.size() while entries
  // keep coming).
  std::size_t render(std::span<std::int16_t> out);

 private:
  void set_divisor(std::uint16_t divisor);
  void emit(std::span<std::int16_t> out);

  TickEngine& engine_;
  std::uint32_t rate_;
  std::int16_t amplitude_;
  std::uint64_t sample_ = 0;  // rendered since begin()
  // Phase as a fraction of one period, 2^64 being a whole period; it runs on
  // across a change of divisor, so a new pitch starts without a gap.
  std::uint64_t phase_ = 0;
  std::uint64_t phase_step_ = 0;
  std::uint16_t step_divisor_ = 0;
};

}  // namespace tvg
