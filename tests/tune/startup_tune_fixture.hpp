// The start-up tune and its timetable: the tick at which each of its twenty
// entries begins and the divisor it sounds.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tvg::test {

// NOLINTNEXTLINE(cert-err58-cpp): a throw while building it ends the program before any test or figure
inline const std::string kStartUpTune = std::string("T180 o2 P2 P8 L8 GGG L2 E-") + "P24 P8 L8 FFF L2 D";

struct ScheduledEntry {
  std::uint32_t begin_tick;
  std::uint16_t divisor;
};

inline constexpr std::array<ScheduledEntry, 20> kStartUpSchedule{{
    {0, 18},      {399, 18},                                                       // P2 P8
    {498, 3043},  {583, 18},  {595, 3043},  {680, 18},  {692, 3043},  {777, 18},   // G G G
    {789, 3836},  {1137, 18},                                                      // E-flat
    {1186, 18},   {1219, 18},                                                      // P24 P8
    {1318, 3418}, {1403, 18}, {1415, 3418}, {1500, 18}, {1512, 3418}, {1597, 18},  // F F F
    {1609, 4058}, {1957, 18},                                                      // D
}};

// The tick in which play_music returns, and the tick that finds the queue
// empty and clears the busy state.
inline constexpr std::uint32_t kCompletionTick = 1596;
inline constexpr std::uint32_t kEndTick = 2006;

// The divisor sounding in `tick` (18 after the end).
inline std::uint16_t scheduled_divisor(std::uint64_t tick) {
  std::uint16_t divisor = 18;
  for (const auto& entry : kStartUpSchedule) {
    if (entry.begin_tick <= tick) divisor = entry.divisor;
  }
  return tick >= kEndTick ? std::uint16_t{18} : divisor;
}

}  // namespace tvg::test
