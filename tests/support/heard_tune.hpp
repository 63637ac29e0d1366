// The built program in a pseudo-terminal with its sound on a private sound
// server, and the start-up tune placed on the monotonic clock from the
// server's recording: the first sounding sample is the first of the first
// G's tick, and tick 0 lies the timetable's samples before it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/monitor_recording.hpp"
#include "support/private_sound_server.hpp"
#include "support/pty_session.hpp"
#include "support/sound_library_tsan.hpp"
#include "support/temp_dir.hpp"
#include "tune/note_queue.hpp"
#include "tune/startup_tune_fixture.hpp"
#include "tune/tick_time.hpp"

namespace tvg::test {

using SteadyClock = std::chrono::steady_clock;

// The tick of the start-up tune's first sounding entry (the first G).
inline constexpr std::uint64_t kFirstSoundingTick =
    std::ranges::find_if(kStartUpSchedule, [](const ScheduledEntry& entry) {
      return entry.divisor != kSilentDivisor;
    })->begin_tick;

// The heard tick at which a server is taken away mid-tune: the E-flat sounds.
inline constexpr std::uint64_t kLossTick = 900;

inline std::unique_ptr<PtySession> start_with_sound_server(
    const std::string& binary, const PrivateSoundServer& server, const TempDir& dir,
    const std::vector<std::string>& options = {},
    const std::vector<std::pair<std::string, std::string>>& more_env = {}) {
  PtyOptions pty;
  pty.program.argv = {binary};
  pty.program.argv.insert(pty.program.argv.end(), options.begin(), options.end());
  pty.program.cwd = dir.path();
  pty.program.env = server.client_environment();
  pty.program.env.emplace_back("ALSA_CONFIG_PATH", server.alsa_config().string());
  pty.program.env.insert(pty.program.env.end(), more_env.begin(), more_env.end());
  pty.program.env.push_back(sound_library_tsan_options(dir.path()));
  return std::make_unique<PtySession>(pty);
}

// Types a choice the menu refuses; its two beeps wait for the tune's end.
inline ::testing::AssertionResult refused_choice_beeps(PtySession& session) {
  session.send("4\r");
  return session.wait_for([&] { return session.bells() >= 2; }, "the refused choice's two beeps");
}

// When the main menu's first text row reached the terminal.
inline std::optional<SteadyClock::time_point> menu_instant(const PtySession& session) {
  const std::size_t at = session.raw_output().find("TRÆNSPORTERS");
  if (at == std::string::npos) return std::nullopt;
  return session.arrival_of(at);
}

// The recording's sample that is the program's sample 0 (the first of tick
// 0); nothing before the first note, or when the recording began too late.
inline std::optional<std::uint64_t> tune_origin(const MonitorRecording& recording) {
  const auto first = recording.first_sound();
  const std::uint64_t lead = first_sample_of_tick(kFirstSoundingTick, MonitorRecording::rate());
  if (!first || *first < lead) return std::nullopt;
  return *first - lead;
}

// The instant the start of tick k is heard.
inline std::optional<SteadyClock::time_point> heard_tick(const MonitorRecording& recording,
                                                         std::uint64_t origin, std::uint64_t tick) {
  return recording.instant_of(origin + first_sample_of_tick(tick, MonitorRecording::rate()));
}

// From the start of tick 0 to the start of tick k.
inline SteadyClock::duration tick_start(std::uint64_t tick) {
  return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::nanoseconds(tick_start_ns(tick)));
}

}  // namespace tvg::test
