// The PC speaker asked for in a pseudo-terminal, which is no virtual
// console, on a machine with no speaker device: the tune falls back to the
// silent output, so the menu still waits for the tune's time (its prompt
// comes in tick 1596, 2.74 s after the start). The ALSA null device stays
// the default, and would let the tune pass at once were it used.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/tvg_e2e.hpp"

namespace tvg::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTuneUntilPrompt = std::chrono::milliseconds(2739);

class Speaker : public TvgTest {};

TEST_F(Speaker, OnAPtyTheTuneKeepsItsTimeInSilenceAndTheMenuComes) {
  const std::vector<std::string> forms[] = {
      {"--sound=speaker"}, {"--sound", "speaker"}, {"-q", "--sound=speaker"}};
  for (const auto& arguments : forms) {
    SCOPED_TRACE(arguments.back());
    const ProgramLaunch launch = program_with(arguments);
    const auto started = Clock::now();
    const auto session = start(launch);
    ASSERT_TRUE(wait_for_prompt(*session, kMenuPrompt));
    EXPECT_GE(Clock::now() - started, kTuneUntilPrompt) << "the menu came before the tune's time";
    EXPECT_EQ(session->row_text(15), kMenuRows6To15[9]);
    session->send("3\r");
    EXPECT_EQ(session->wait_for_exit(), ExitStatus::code(0)) << session->dump();
    EXPECT_TRUE(attributes_as_before(*session));
    EXPECT_EQ(session->raw_output().find("ALSA"), std::string::npos);
  }
}

}  // namespace
}  // namespace tvg::test
