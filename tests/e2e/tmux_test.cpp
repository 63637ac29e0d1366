// The built program inside a real tmux: a server of the test's own (no
// configuration, its own socket in the test's directory), killed at the end
// whatever happens. With keypad transmit mode set, tmux sends keypad Enter
// as SS3 M, which ends a line; in normal keypad mode it would be 0A.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "e2e/tvg_e2e.hpp"

namespace tvg::test {
namespace {

class TmuxServer {
 public:
  explicit TmuxServer(const std::filesystem::path& dir) : dir_(dir) {}
  ~TmuxServer() { run({"kill-server"}); }
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  StreamResult run(const std::vector<std::string>& args) const {
    StreamOptions options;
    options.program.argv = {"tmux", "-f", "/dev/null", "-L", "tvg-test"};
    options.program.argv.insert(options.program.argv.end(), args.begin(), args.end());
    options.program.cwd = dir_;
    options.program.env = {{"TMUX_TMPDIR", dir_.string()}, {"HOME", dir_.string()}};
    options.deadline = Duration{10000};
    return run_stream(options);
  }

  std::string pane_text() const { return run({"capture-pane", "-p", "-t", "tvg"}).out; }

  // Waits until the pane shows `text`, polling tmux until the deadline.
  ::testing::AssertionResult wait_for_pane(const std::string& text,
                                           Duration deadline = kDefaultDeadline) const {
    const auto until = std::chrono::steady_clock::now() + deadline;
    std::string shown;
    while (std::chrono::steady_clock::now() < until) {
      shown = pane_text();
      if (shown.find(text) != std::string::npos) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ::testing::AssertionFailure() << "the pane never showed \"" << text << "\"; it shows:\n" << shown;
  }

 private:
  std::filesystem::path dir_;
};

class InsideTmux : public TvgTest {
 protected:
  TmuxServer tmux{dir_.path()};
};

TEST_F(InsideTmux, KeypadEnterEndsALine) {
  const StreamResult version = tmux.run({"-V"});
  ASSERT_EQ(version.status, ExitStatus::code(0)) << "tmux is not installed (scripts/install-deps test)";

  const std::string command =
      "exec env ALSA_CONFIG_PATH='" + (dir_ / "asound.conf").string() + "' '" + std::string(TVG_BINARY) + "'";
  const StreamResult started = tmux.run(
      {"new-session", "-d", "-s", "tvg", "-x", "80", "-y", "25", "-c", dir_.path().string(), command});
  ASSERT_EQ(started.status, ExitStatus::code(0)) << started.err;

  ASSERT_TRUE(tmux.wait_for_pane(kMenuPrompt + "?"));
  EXPECT_EQ(tmux.run({"display-message", "-p", "-t", "tvg", "#{keypad_flag}"}).out, "1\n")
      << "the pane is in keypad transmit mode";
  ASSERT_EQ(tmux.run({"send-keys", "-t", "tvg", "1"}).status, ExitStatus::code(0));
  ASSERT_TRUE(tmux.wait_for_pane(kMenuPrompt + "? 1"));
  ASSERT_EQ(tmux.run({"send-keys", "-t", "tvg", "KPEnter"}).status, ExitStatus::code(0));
  EXPECT_TRUE(tmux.wait_for_pane("[-S-e-n-i-o-r--S-t-a-f-f-]")) << "keypad Enter did not end the line";
}

}  // namespace
}  // namespace tvg::test
