// Runs of samples between tick-engine changes; each run is a square wave of
// 1,193,180 / divisor Hz from a 64-bit phase accumulator, or silence for the
// silent divisor. Tick boundaries come from tick_time.
#include "tune/square_wave.hpp"

#include <algorithm>
#include <optional>

#include "tune/tick_time.hpp"

namespace tvg {

namespace {
__extension__ using Wide = unsigned __int128;
constexpr std::uint64_t kHalfPeriod = std::uint64_t{1} << 63;
}  // namespace

SquareWaveRenderer::SquareWaveRenderer(TickEngine& engine, std::uint32_t rate, std::int16_t amplitude)
    : engine_(engine), rate_(rate), amplitude_(amplitude) {}

void SquareWaveRenderer::begin() {
  sample_ = 0;
  phase_ = 0;
}

void SquareWaveRenderer::set_divisor(std::uint16_t divisor) {
  if (divisor == step_divisor_) return;
  step_divisor_ = divisor;
  // One sample advances the phase by (1,193,180 / divisor) / rate periods;
  // whole periods fall away modulo 2^64.
  const Wide per_period = Wide{divisor} * rate_;
  phase_step_ = static_cast<std::uint64_t>((Wide{kToneClockHz} << 64) / per_period);
}

void SquareWaveRenderer::emit(std::span<std::int16_t> out) {
  const std::uint16_t divisor = engine_.divisor();
  set_divisor(divisor);
  const bool silent = divisor == kSilentDivisor;
  const auto low = static_cast<std::int16_t>(-amplitude_);
  for (auto& sample : out) {
    sample = silent ? std::int16_t{0} : (phase_ < kHalfPeriod ? amplitude_ : low);
    phase_ += phase_step_;
  }
}

std::size_t SquareWaveRenderer::render(std::span<std::int16_t> out) {
  std::size_t done = 0;
  // Samples before the queue ran dry in this call; once it has, the rest is
  // silence, still in step with the ticks, until an entry comes or the end
  // of the playback is heard.
  std::optional<std::size_t> sounded;
  if (engine_.rendered_dry()) sounded = 0;
  while (done < out.size() && engine_.playing()) {
    const std::uint64_t change_tick = engine_.next_render_change_tick();
    const std::uint64_t change_sample = first_sample_of_tick(change_tick, rate_);
    if (change_sample <= sample_) {
      engine_.render_to(change_tick);
      if (engine_.next_tick() <= change_tick) break;  // more unheard than any buffer holds
      if (engine_.rendered_dry() && !sounded) sounded = done;
      if (!engine_.rendered_dry()) sounded.reset();
      continue;
    }
    const auto run =
        static_cast<std::size_t>(std::min<std::uint64_t>(change_sample - sample_, out.size() - done));
    emit(out.subspan(done, run));
    done += run;
    sample_ += run;
  }
  // The engine counts down to the tick of the last sample rendered, so that
  // hearing (and a takeover from the tick heard last) may go that far;
  // within a note this takes no entry.
  if (done != 0 && engine_.playing()) engine_.render_to(tick_at_sample(sample_ - 1, rate_));
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), std::int16_t{0});
  return sounded.value_or(done);
}

}  // namespace tvg
