// The renderer against a model of its own: the tick of each sample from the
// tick period, the level from a continuously accumulated phase.
#include <gtest/gtest.h>

#include <vector>

#include "support/playback_status_probe.hpp"
#include "tune/player_fixtures.hpp"
#include "tune/square_wave.hpp"
#include "tune/startup_tune_fixture.hpp"
#include "tune/tick_time.hpp"
#include "tune/wave_model.hpp"

namespace tvg {
namespace {

TEST(TickTime, FirstSamplesOfTicksAreExactCeilings) {
  const std::uint64_t ticks[] = {1, 399, 498, 1596, 2006};
  const std::uint64_t at_44100[] = {76, 30202, 37696, 120808, 151843};
  const std::uint64_t at_48000[] = {83, 32873, 41030, 131492, 165271};
  for (std::size_t i = 0; i < std::size(ticks); ++i) {
    EXPECT_EQ(first_sample_of_tick(ticks[i], 44100), at_44100[i]);
    EXPECT_EQ(first_sample_of_tick(ticks[i], 48000), at_48000[i]);
  }
  // 1,193,180 ticks are exactly 2048 seconds, however far into a playback.
  for (std::uint64_t k : {std::uint64_t{0}, std::uint64_t{12345}, std::uint64_t{1} << 40}) {
    EXPECT_EQ(first_sample_of_tick(k + 1193180, 48000),
              first_sample_of_tick(k, 48000) + std::uint64_t{2048} * 48000);
  }
}

TEST(TickTime, ClockTimeAndTicksAreInverse) {
  for (std::uint64_t k :
       {std::uint64_t{1}, std::uint64_t{1596}, std::uint64_t{2006}, std::uint64_t{1} << 36}) {
    EXPECT_EQ(tick_at_ns(tick_start_ns(k)), k);
    EXPECT_EQ(tick_at_ns(tick_start_ns(k) - 1), k - 1);
  }
  EXPECT_EQ(tick_start_ns(1596), 2739408975U);  // 1596 x 2048 / 1,193,180 s, rounded up
}

using test::DivisorAtTick;

// Renders the playback in `block`-sized pieces until it ends; checks every
// sample against the model and returns the count of samples before the end.
std::uint64_t render_and_check(NoteQueue& queue, std::uint32_t rate, std::size_t block,
                               const DivisorAtTick& divisor_at) {
  TickEngine engine(queue);
  SquareWaveRenderer renderer(engine, rate);
  start_playback(queue);
  EXPECT_TRUE(engine.begin_if_started());
  renderer.begin();

  std::vector<std::int16_t> samples;
  std::vector<std::int16_t> piece(block);
  for (;;) {
    const std::size_t sounded = renderer.render(piece);
    samples.insert(samples.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(sounded));
    if (sounded < block) {
      for (std::size_t i = sounded; i < block; ++i) EXPECT_EQ(piece[i], 0);
      break;
    }
  }
  const auto comparison =
      test::compare_with_square_wave(samples, rate, SquareWaveRenderer::kDefaultAmplitude, divisor_at);
  EXPECT_EQ(comparison.mismatches, 0U) << comparison.first;
  return samples.size();
}

TEST(SquareWaveRenderer, TuneAt44100And48000HasEverySampleOfItsTimetable) {
  struct Run {
    std::uint32_t rate;
    std::size_t block;
  };
  for (const Run run : {Run{44100, 37}, Run{48000, 1000}}) {
    SCOPED_TRACE(run.rate);
    NoteQueue queue;
    test::queue_text(queue, test::kStartUpTune);
    const std::uint64_t length = render_and_check(queue, run.rate, run.block, test::scheduled_divisor);
    EXPECT_EQ(length, first_sample_of_tick(test::kEndTick, run.rate));
  }
}

// The start-up tune begun at 48 kHz.
struct StartUpTuneAt48000 {
  NoteQueue queue;
  TickEngine engine{queue};
  SquareWaveRenderer renderer{engine, 48000};
  StartUpTuneAt48000() {
    test::queue_text(queue, test::kStartUpTune);
    start_playback(queue);
    engine.begin_if_started();
    renderer.begin();
  }
};

TEST(SquareWaveRenderer, FirstGStartsAndEndsOnItsIdealSamples) {
  StartUpTuneAt48000 t;
  auto& renderer = t.renderer;
  std::vector<std::int16_t> samples(41031);
  renderer.render(samples);
  // Tick 498 begins at ceil(498 x 2048 x 48000 / 1,193,180) = 41030.
  EXPECT_EQ(samples[41029], 0);
  EXPECT_NE(samples[41030], 0);
  // Its gap begins with tick 583.
  std::vector<std::int16_t> rest(first_sample_of_tick(583, 48000) + 1 - samples.size());
  renderer.render(rest);
  EXPECT_NE(rest[rest.size() - 2], 0);
  EXPECT_EQ(rest.back(), 0);
}

// Within a long note the engine is counted down to the tick of the last
// sample rendered, so what is heard may follow that far, and an output that
// takes over from the tick heard last does not start the note again.
TEST(SquareWaveRenderer, TheEngineKeepsUpWithTheSamplesWithinANote) {
  StartUpTuneAt48000 t;
  auto& [queue, engine, renderer] = t;
  // Into the E-flat (ticks 789 to 1136), in periods of 50 ms.
  std::vector<std::int16_t> period(2400);
  std::uint64_t rendered = 0;
  while (rendered < first_sample_of_tick(906, 48000)) rendered += renderer.render(period);
  EXPECT_EQ(engine.next_tick(), tick_at_sample(rendered - 1, 48000) + 1);
  EXPECT_EQ(engine.divisor(), 3836);
  engine.heard(906);
  EXPECT_EQ(engine.next_heard_tick(), 907U);
  EXPECT_EQ(test::remaining_ticks(queue.status), 1137U - 906U);
}

TEST(SquareWaveRenderer, PitchChangesWithoutGapOrPhaseJump) {
  // Legato notes of different pitch directly after one another.
  const std::uint16_t durations[] = {7, 5, 9, 1, 4};
  const std::uint16_t divisors[] = {1139, 1015, 285, 4554, 150};
  NoteQueue queue;
  for (std::size_t i = 0; i < std::size(durations); ++i) {
    queue.notes.append_entry(EntryKind::sounding, durations[i], divisors[i]);
  }
  const DivisorAtTick divisor_at = [&](std::uint64_t tick) {
    std::uint64_t begin = 0;
    for (std::size_t i = 0; i < std::size(durations); ++i) {
      if (tick < begin + durations[i]) return divisors[i];
      begin += durations[i];
    }
    return kSilentDivisor;
  };
  EXPECT_EQ(render_and_check(queue, 48000, 64, divisor_at), first_sample_of_tick(26, 48000));
}

}  // namespace
}  // namespace tvg
