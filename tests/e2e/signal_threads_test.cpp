// Signals and the program's threads: signals aimed with tgkill at each of
// its worker threads (the tone thread, the sound device's deadline thread)
// are never handled there, however they are meant to end or break the run,
// and a storm of SIGWINCH sent to the process while the tune plays and the
// terminal's restore record is set is handled on the main thread. Built
// with ThreadSanitizer the run ends without a report (its status would
// show one), and the break a SIGINT to the process makes is seen on the
// main flow's screen.
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <csignal>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/tvg_e2e.hpp"

namespace tvg::test {
namespace {

// The ids of the process's threads but the main one.
std::vector<pid_t> worker_threads(pid_t pid) {
  std::vector<pid_t> ids;
  std::error_code error;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    const pid_t id = std::stoi(task.path().filename().string());
    if (id != pid) ids.push_back(id);
  }
  return ids;
}

class SignalThreads : public TvgTest {};

TEST_F(SignalThreads, SignalsAreHandledOnTheMainThreadOnly) {
  for (bool tune_in_real_time : {true, false}) {
    SCOPED_TRACE(tune_in_real_time ? "silent output, during the tune" : "ALSA's null device, at the menu");
    if (tune_in_real_time) without_sound_device();
    const auto s = start();
    if (!tune_in_real_time) {
      ASSERT_TRUE(wait_for_menu(*s));
    }
    std::vector<pid_t> workers;
    ASSERT_TRUE(s->wait_for(
        [&] {
          workers = worker_threads(s->pid());
          return !workers.empty();
        },
        "a worker thread"));
    // Each would end the run, break it, or redraw it, if it were handled.
    for (int round = 0; round < 20; ++round) {
      for (pid_t worker : workers) {
        for (int signo : {SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGALRM, SIGRTMIN, SIGWINCH}) {
          ::syscall(SYS_tgkill, s->pid(), worker, signo);
        }
      }
      ::kill(s->pid(), SIGWINCH);
    }
    ASSERT_TRUE(wait_for_menu(*s)) << s->dump();
    EXPECT_FALSE(s->exit_status().has_value());
    // The process's own SIGINT breaks the run at the menu's line input.
    s->signal(SIGINT);
    EXPECT_TRUE(s->wait_for_row(16, prompt_row(kMenuPrompt, "*Break*"))) << s->dump();
    EXPECT_TRUE(s->wait_for_row(17, kHitAnyKey)) << s->dump();
    EXPECT_EQ(press_key_until_exit(*s), ExitStatus::code(0)) << s->dump();
  }
}

}  // namespace
}  // namespace tvg::test
