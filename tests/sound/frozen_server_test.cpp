// The private sound server frozen where it hurts most: at the write that
// starts the stream (a preloaded snd_pcm_writei stops the server and then
// makes the real write, which waits inside ALSA's pulse plugin), and while
// the E-flat sounds, resumed later at the menu. The tune keeps its time,
// the end waits for nothing, and once resumed the server plays no more than
// it had taken before the freeze: nothing the program wrote or asked for
// later adds to it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e/tvg_e2e.hpp"
#include "sound/server_test_notes.hpp"
#include "support/file_locks.hpp"
#include "support/heard_tune.hpp"
#include "support/monitor_recording.hpp"
#include "support/private_sound_server.hpp"
#include "support/pty_session.hpp"
#include "support/temp_dir.hpp"
#include "tune/startup_tune_fixture.hpp"

namespace tvg {
namespace {

using test::kNoRecording;
using test::kNoSound;
using test::MonitorRecording;
using test::ms;
using test::PrivateSoundServer;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kEndBound{300};

// The preloaded write that freezes `server` at the first write, and the
// file it creates then.
std::vector<std::pair<std::string, std::string>> freezing_write(const PrivateSoundServer& server,
                                                                const std::filesystem::path& mark) {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): no test here sets the environment
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {{"LD_PRELOAD", std::string(TVG_TEST_HELPERS) + "/helpers/stalled_pcm_write.so"},
          {"TVG_TEST_FREEZE_PID", std::to_string(server.pid())},
          {"TVG_TEST_STALL_MARK", mark.string()},
          {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}};
}

TEST(FrozenServer, AtTheFirstWriteTheTuneKeepsItsTimeAndTheEndWaitsForNothing) {
  constexpr milliseconds kWriteLimit{250};
  // The program's own start is in the figure too: slow under a sanitizer,
  // slower still under ThreadSanitizer on two loaded cores.
#if defined(__SANITIZE_THREAD__)
  constexpr milliseconds kLatest{1000};
#else
  constexpr milliseconds kLatest{250};
#endif
  PrivateSoundServer server;
  test::TempDir dir;
  const auto mark = dir / "frozen";
  const Clock::time_point started = Clock::now();
  const auto session =
      test::start_with_sound_server(TVG_BINARY, server, dir, {}, freezing_write(server, mark));
  ASSERT_TRUE(test::wait_until([&] { return std::filesystem::exists(mark); })) << kNoSound;
  ASSERT_TRUE(test::wait_for_menu(*session));
  const auto menu = test::menu_instant(*session);
  if (!menu) FAIL() << "an instant is missing";
  const auto menu_after = *menu - started;
  EXPECT_LE(menu_after, test::tick_start(test::kCompletionTick) + kWriteLimit + kLatest)
      << ms(menu_after) << " ms";
  const Clock::time_point quit = Clock::now();
  session->send("3\r");
  EXPECT_EQ(session->wait_for_exit(), test::ExitStatus::code(0));
  EXPECT_LE(Clock::now() - quit, kEndBound) << ms(Clock::now() - quit) << " ms";
  server.thaw();
}

// Frozen at the E-flat and resumed once the menu shows: the program has given
// the device up and asked it (from the device's thread, left behind, whose
// drop waits for the server) to drop what it held. What the sink plays after the
// resume is measured and printed: the sink renders the time it missed at
// once, from what its stream had taken, before the server reads the drop,
// so up to the program's buffer (150 ms) of E-flat may sound, and no more.
TEST(FrozenServer, ResumedServerPlaysNoMoreThanItHadTaken) {
  constexpr milliseconds kMostHeard{150};
  PrivateSoundServer server;
  MonitorRecording recording(server);
  ASSERT_TRUE(recording.wait_for_samples(MonitorRecording::rate() / 10)) << kNoRecording;
  test::TempDir dir;
  const auto session = test::start_with_sound_server(TVG_BINARY, server, dir);
  ASSERT_TRUE(recording.wait_for_sound()) << kNoSound;
  const auto origin = test::tune_origin(recording);
  if (!origin) FAIL() << "the first note came before the recording began";
  ASSERT_TRUE(
      recording.wait_for_samples(*origin + first_sample_of_tick(test::kLossTick, MonitorRecording::rate())));
  server.freeze();
  const std::uint64_t frozen_at = recording.sample_count();
  ASSERT_TRUE(test::wait_for_menu(*session));
  // What reaches the recording now was on its way before the freeze.
  const std::uint64_t resumed_at = recording.sample_count();
  server.thaw();
  ASSERT_TRUE(recording.wait_for_samples(resumed_at + MonitorRecording::rate()));
  const auto samples = recording.samples();
  std::uint64_t last_sound = resumed_at;
  for (std::uint64_t i = resumed_at; i < samples.size(); ++i) {
    if (samples[i] != 0) last_sound = i + 1;
  }
  const auto to_ms = [](std::uint64_t count) {
    return milliseconds(count * 1000 / MonitorRecording::rate());
  };
  const auto in_flight = to_ms(resumed_at - frozen_at);
  const auto heard = to_ms(last_sound - resumed_at);
  std::printf("on its way at the freeze: %lld ms; heard after the resume: %lld ms\n",
              static_cast<long long>(in_flight.count()), static_cast<long long>(heard.count()));
  RecordProperty("heard_after_resume_ms", static_cast<int>(heard.count()));
  EXPECT_LE(heard, kMostHeard);
  session->send("3\r");
  EXPECT_EQ(session->wait_for_exit(), test::ExitStatus::code(0));
}

}  // namespace
}  // namespace tvg
