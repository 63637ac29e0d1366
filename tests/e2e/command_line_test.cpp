// The built program's command line: --help and --version answer on standard
// output, a wrong command line on standard error with status 2; none of them
// plays the tune, writes a file or sends the terminal a single control
// sequence. The sound options themselves are checked in tests/sound/.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "e2e/tvg_e2e.hpp"

namespace tvg::test {
namespace {

const std::string kTryHelp = "Try 'tvg --help' for more information.\n";

class CommandLine : public TvgTest {
 protected:
  // The default sound device records whatever is played into a file, so a
  // tune that starts leaves a trace in the directory.
  CommandLine() {
    write_file(dir_ / "asound.conf",
               "</usr/share/alsa/alsa.conf>\npcm.!default { type file slave.pcm \"null\" file \"" +
                   (dir_ / "tune.wav").string() + "\" format \"wav\" }\n");
  }

  StreamResult run_with(const std::vector<std::string>& arguments) const {
    StreamOptions options;
    options.program = program_with(arguments);
    return run_stream(options);
  }

  // The directory holds only what the test put there.
  ::testing::AssertionResult nothing_written() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      names.insert(entry.path().filename().string());
    if (names == std::set<std::string>{"asound.conf"}) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "the directory holds";
    for (const auto& name : names) failure << " " << name;
    return failure;
  }
};

std::string joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const auto& argument : arguments) text += " " + argument;
  return text;
}

TEST_F(CommandLine, HelpAndVersionGoToStandardOutputAndStartNothing) {
  const std::string version_line = std::string("tvg ") + TVG_VERSION + "\n";
  const std::vector<std::string> forms[] = {{"--help"}, {"-h"}, {"--version"}, {"-V"}, {"-q", "--he"}};
  for (const auto& arguments : forms) {
    SCOPED_TRACE("tvg" + joined(arguments));
    const StreamResult result = run_with(arguments);
    EXPECT_EQ(result.status, ExitStatus::code(0));
    EXPECT_EQ(result.err, "");
    const bool help = arguments.back().starts_with("--he") || arguments.back() == "-h";
    if (help) {
      EXPECT_TRUE(result.out.starts_with("Usage: tvg [OPTION]...\n")) << result.out;
    } else {
      EXPECT_TRUE(result.out.starts_with(version_line)) << result.out;
    }
    EXPECT_TRUE(nothing_written());
  }
}

TEST_F(CommandLine, WrongCommandLineSaysWhatAndExitsTwo) {
  const struct {
    std::vector<std::string> arguments;
    std::string first_line;
  } cases[] = {
      {{"--bogus"}, "tvg: unrecognized option '--bogus'\n"},
      {{"-x"}, "tvg: invalid option -- 'x'\n"},
      {{"--sound=beeper"},
       "tvg: invalid argument 'beeper' for '--sound' (auto, alsa, alsa:NAME, speaker or none)\n"},
      {{"--sound"}, "tvg: option '--sound' requires an argument\n"},
      {{"TVG.APP"}, "tvg: extra operand 'TVG.APP'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("tvg" + joined(c.arguments));
    const StreamResult result = run_with(c.arguments);
    EXPECT_EQ(result.status, ExitStatus::code(2));
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.first_line + kTryHelp);
    EXPECT_TRUE(nothing_written());
  }
}

// On a terminal the answers are plain lines: no sequence is sent, the
// attributes stay as they were, and the text is all the screen shows.
TEST_F(CommandLine, OnATerminalTheAnswersLeaveItAsItWas) {
  const struct {
    std::vector<std::string> arguments;
    ExitStatus status;
    std::string first_row;
  } cases[] = {
      {{"--bogus"}, ExitStatus::code(2), "tvg: unrecognized option '--bogus'"},
      {{"--version"}, ExitStatus::code(0), std::string("tvg ") + TVG_VERSION},
      {{"--help"}, ExitStatus::code(0), "Usage: tvg [OPTION]..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("tvg" + joined(c.arguments));
    const auto session = start(program_with(c.arguments));
    ASSERT_EQ(session->wait_for_exit(), c.status) << session->dump();
    EXPECT_EQ(session->row_text(1), c.first_row);
    EXPECT_EQ(session->raw_output().find('\x1b'), std::string::npos) << "a control sequence was sent";
    EXPECT_TRUE(attributes_as_before(*session));
    EXPECT_EQ(session->bells(), 0);
    EXPECT_TRUE(nothing_written());
  }
}

}  // namespace
}  // namespace tvg::test
