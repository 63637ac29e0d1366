// The built program in a pseudo-terminal, its sound going through ALSA's
// pulse plugin to a private sound server whose sink is recorded. The tune is
// placed on the monotonic clock from the recording: its first sounding sample
// is the first of the first G's tick, and tick 0 lies the timetable's
// samples before it. The screen's bytes are timestamped as they arrive, so
// the menu and the first beep are compared with the ticks as heard.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/tvg_e2e.hpp"
#include "sound/captured_tune.hpp"
#include "sound/server_test_notes.hpp"
#include "support/heard_tune.hpp"
#include "support/monitor_recording.hpp"
#include "support/private_sound_server.hpp"
#include "support/pty_session.hpp"
#include "support/sanitizers.hpp"
#include "support/temp_dir.hpp"
#include "tune/startup_tune_fixture.hpp"
#include "tune/tick_time.hpp"

namespace tvg {
namespace {

using test::heard_tick;
using test::kLossTick;
using test::kNoRecording;
using test::kNoSound;
using test::menu_instant;
using test::MonitorRecording;
using test::ms;
using test::PrivateSoundServer;
using test::PtySession;
using test::refused_choice_beeps;
using test::tick_start;
using test::tune_origin;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The screen against the heard ticks: the aim is 3 ms; a loaded machine
// delays the pty's reader. A sanitized program runs its main flow and its
// device calls several times slower, and its hand-overs between threads with
// them: the timing the users get is the optimised build's.
constexpr milliseconds kScreenTolerance{test::kSanitized ? 25 : 10};

std::unique_ptr<PtySession> start_program(const PrivateSoundServer& server, const test::TempDir& dir,
                                          const std::vector<std::string>& options = {}) {
  return test::start_with_sound_server(TVG_BINARY, server, dir, options);
}

::testing::AssertionResult within(Clock::duration offset, Clock::duration earliest, Clock::duration latest,
                                  const char* what) {
  if (offset >= earliest && offset <= latest) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << what << " " << ms(offset) << " ms, allowed " << ms(earliest) << " to " << ms(latest) << " ms";
}

// The menu and the first beep against their heard ticks, both within
// [earliest, latest].
::testing::AssertionResult screen_follows(Clock::duration menu, Clock::duration beep,
                                          Clock::duration earliest, Clock::duration latest) {
  const auto on_menu = within(menu, earliest, latest, "the menu after the heard start of tick 1596:");
  const auto on_beep = within(beep, earliest, latest, "the first beep after the heard start of tick 2006:");
  if (on_menu && on_beep) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << (on_menu ? "" : on_menu.message()) << (on_menu || on_beep ? "" : "; ")
         << (on_beep ? "" : on_beep.message());
}

// A run that checks what it sees and sets `timing` to how the screen kept
// time against the tune as heard.
using TimedRun = std::function<void(::testing::AssertionResult& timing)>;

// The timing is to hold in one of three runs: a loaded machine may delay
// one run's program or pty reader by more than the tolerance, while a fault
// misses in every run. Any other failure ends the runs at once.
void expect_timing_in_one_of_three(const TimedRun& run) {
  std::string misses;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    ::testing::AssertionResult timing = ::testing::AssertionFailure() << "no timing";
    run(timing);
    if (::testing::Test::HasFailure()) return;
    if (timing) {
      if (!misses.empty()) std::printf("the screen missed the heard tune before:%s\n", misses.c_str());
      return;
    }
    misses += "\n  run " + std::to_string(attempt) + ": " + timing.message();
  }
  ADD_FAILURE() << "the screen missed the heard tune in every run:" << misses;
}

TEST(SoundServer, HeardTuneKeepsItsTimetableAndTheScreenFollowsIt) {
  expect_timing_in_one_of_three([](::testing::AssertionResult& timing) {
    PrivateSoundServer server;
    MonitorRecording recording(server);
    // The recording runs before the program starts, so it holds the whole tune.
    ASSERT_TRUE(recording.wait_for_samples(MonitorRecording::rate() / 10)) << kNoRecording;
    test::TempDir dir;
    const auto session = start_program(server, dir);
    ASSERT_TRUE(test::wait_for_menu(*session));
    EXPECT_TRUE(server.has_client("tvg")) << "the program is no client of the server";
    ASSERT_TRUE(refused_choice_beeps(*session));

    ASSERT_TRUE(recording.wait_for_sound()) << kNoSound;
    const auto origin = tune_origin(recording);
    if (!origin) FAIL() << "the first note came before the recording began";
    const std::uint64_t end = first_sample_of_tick(test::kEndTick, MonitorRecording::rate());
    ASSERT_TRUE(recording.wait_for_samples(*origin + end + MonitorRecording::rate() / 20));
    session->send("3\r");
    EXPECT_EQ(session->wait_for_exit(), test::ExitStatus::code(0));

    // The server passes the samples on unchanged (same rate, full volume).
    const std::vector<std::int16_t> samples = recording.samples();
    test::Wav wav;
    wav.rate = MonitorRecording::rate();
    wav.channels = 1;
    wav.bits = 16;
    wav.samples.assign(
        samples.begin() + static_cast<std::ptrdiff_t>(*origin),
        samples.begin() + static_cast<std::ptrdiff_t>(*origin + end + MonitorRecording::rate() / 20));
    test::expect_start_up_tune(wav);

    const auto menu = menu_instant(*session);
    const auto bells = session->bell_times();
    const auto heard_completion = heard_tick(recording, *origin, test::kCompletionTick);
    const auto heard_end = heard_tick(recording, *origin, test::kEndTick);
    if (!menu || bells.empty() || !heard_completion || !heard_end) FAIL() << "an instant is missing";
    timing = screen_follows(*menu - *heard_completion, bells.front() - *heard_end, -kScreenTolerance,
                            kScreenTolerance);
  });
}

// The server goes away while the E-flat sounds; the clock-paced output goes
// on from the sample heard last, so the menu and the beep keep the tune's
// time but for what noticing the loss takes.
TEST(SoundServer, LostServerCostsTheTuneLittleTime) {
  struct Case {
    const char* name;
    void (PrivateSoundServer::*lose)();
    milliseconds latest;  // lateness allowed
  } const cases[] = {
      {"killed", &PrivateSoundServer::kill_now, milliseconds(20)},
      // A frozen server answers nothing: it is given up after 100 ms
      // without progress.
      {"frozen", &PrivateSoundServer::freeze, milliseconds(250)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_timing_in_one_of_three([&c](::testing::AssertionResult& timing) {
      PrivateSoundServer server;
      MonitorRecording recording(server);
      ASSERT_TRUE(recording.wait_for_samples(MonitorRecording::rate() / 10)) << kNoRecording;
      test::TempDir dir;
      const auto session = start_program(server, dir);
      ASSERT_TRUE(recording.wait_for_sound()) << kNoSound;
      const auto origin = tune_origin(recording);
      if (!origin) FAIL() << "the first note came before the recording began";
      ASSERT_TRUE(
          recording.wait_for_samples(*origin + first_sample_of_tick(kLossTick, MonitorRecording::rate())));
      const auto heard_completion = heard_tick(recording, *origin, test::kCompletionTick);
      const auto heard_end = heard_tick(recording, *origin, test::kEndTick);
      (server.*c.lose)();

      ASSERT_TRUE(test::wait_for_menu(*session));
      ASSERT_TRUE(refused_choice_beeps(*session));
      const auto menu = menu_instant(*session);
      const auto bells = session->bell_times();
      if (!menu || bells.empty() || !heard_completion || !heard_end) FAIL() << "an instant is missing";
      timing =
          screen_follows(*menu - *heard_completion, bells.front() - *heard_end, -kScreenTolerance, c.latest);
      // The end does not wait for the server either.
      session->send("3\r");
      EXPECT_EQ(session->wait_for_exit(), test::ExitStatus::code(0));
    });
  }
}

// The silent output: no client of the server, nothing on its sink, and the
// tune's time kept by the clock from the program's start.
TEST(SoundServer, SilentOutputSendsNothingAndKeepsTheTunesTime) {
  constexpr milliseconds kLatest{250};  // a start under a sanitizer on a loaded machine
  for (const char* option : {"--quiet", "--sound=none"}) {
    SCOPED_TRACE(option);
    PrivateSoundServer server;
    MonitorRecording recording(server);
    ASSERT_TRUE(recording.wait_for_samples(MonitorRecording::rate() / 10)) << kNoRecording;
    test::TempDir dir;
    const Clock::time_point started = Clock::now();
    const auto session = start_program(server, dir, {option});
    ASSERT_TRUE(test::wait_for_menu(*session));
    EXPECT_FALSE(server.has_client("tvg")) << "the program connected to the server";
    ASSERT_TRUE(refused_choice_beeps(*session));
    // Whatever the program sent until now has been recorded.
    ASSERT_TRUE(recording.wait_for_samples(recording.sample_count() + MonitorRecording::rate() / 10));
    EXPECT_FALSE(recording.first_sound().has_value()) << "the sink played something";

    const auto menu = menu_instant(*session);
    const auto bells = session->bell_times();
    if (!menu || bells.empty()) FAIL() << "an instant is missing";
    EXPECT_TRUE(within(*menu - started, tick_start(test::kCompletionTick),
                       tick_start(test::kCompletionTick) + kLatest, "the menu after the program's start:"));
    EXPECT_TRUE(within(bells.front() - started, tick_start(test::kEndTick),
                       tick_start(test::kEndTick) + kLatest, "the first beep after the program's start:"));
    session->send("3\r");
    EXPECT_EQ(session->wait_for_exit(), test::ExitStatus::code(0));
  }
}

// A server that was frozen before the program started: the open is given up
// after half a second, the tune keeps its time in silence from there, and
// nothing waits for the server at the end.
TEST(SoundServer, ServerFrozenBeforeTheStartDelaysTheTuneByTheOpenAtMost) {
  constexpr milliseconds kOpenLimit{500};
  constexpr milliseconds kLatest{250};  // a start under a sanitizer on a loaded machine
  PrivateSoundServer server;
  server.freeze();
  test::TempDir dir;
  const Clock::time_point started = Clock::now();
  const auto session = start_program(server, dir);
  ASSERT_TRUE(test::wait_for_menu(*session));
  const auto menu = menu_instant(*session);
  if (!menu) FAIL() << "an instant is missing";
  EXPECT_TRUE(within(*menu - started, tick_start(test::kCompletionTick),
                     tick_start(test::kCompletionTick) + kOpenLimit + kLatest,
                     "the menu after the program's start:"));
  ASSERT_TRUE(refused_choice_beeps(*session));
  const Clock::time_point quit = Clock::now();
  session->send("3\r");
  EXPECT_EQ(session->wait_for_exit(), test::ExitStatus::code(0));
  EXPECT_LT(Clock::now() - quit, std::chrono::seconds(3)) << "the end waited for the frozen server";
}

}  // namespace
}  // namespace tvg
