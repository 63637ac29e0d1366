// The built program's command line: --help and --version answer on standard
// output, a wrong command line on standard error with status 2; none of them
// plays the tune, writes a file or sends the terminal a single control
// sequence. The sound options themselves are checked in tests/sound/.
#include <gtest/gtest.h>

#include <algorithm>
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
      for (const char* format : {" csv ", " json "})
        EXPECT_NE(result.out.find(format), std::string::npos) << "no format" << format << "in\n"
                                                              << result.out;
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
      {{"--export=xml"}, "tvg: invalid argument 'xml' for '--export' (csv or json)\n"},
      {{"--export=XML", "TVG.APP"}, "tvg: invalid argument 'XML' for '--export' (csv or json)\n"},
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

// --export reads the answer files named (TVG.APP by default) and writes
// their applications as data, leaving the files as they were; a damaged
// record or a missing file is reported on standard error, with status 1.
TEST_F(CommandLine, ExportWritesTheApplicationsAsDataAndReportsWhatIsDamaged) {
  std::vector<std::string> answers(19, "N");
  answers[0] = "Zed";
  answers[1] = "J\x94rg";  // CP437 o-umlaut
  const std::string whole = answer_file_record(answers);
  const std::string file = whole + whole.substr(0, 300) + whole;
  write_file(dir_ / "TVG.APP", file);

  const StreamResult json = run_with({"--export=json"});
  EXPECT_EQ(json.status, ExitStatus::code(1));
  const std::string object = "{\"handle\":\"Zed\",\"real_name\":\"J\xc3\xb6rg\",";
  EXPECT_TRUE(json.out.starts_with(object)) << json.out;
  EXPECT_NE(json.out.find(object, 1), std::string::npos) << "the record after the torn one is exported";
  EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 2) << json.out;
  EXPECT_TRUE(json.err.starts_with("tvg: TVG.APP: offset " + std::to_string(whole.size()) + ": "))
      << json.err;
  EXPECT_EQ(read_file(dir_ / "TVG.APP"), file);

  write_file(dir_ / "one.app", whole);
  for (const char* format : {"--export", "--export=CSV"}) {
    SCOPED_TRACE(format);
    const StreamResult csv = run_with({format, "one.app"});
    EXPECT_EQ(csv.status, ExitStatus::code(0));
    EXPECT_EQ(csv.err, "");
    EXPECT_TRUE(csv.out.starts_with("handle,real_name,")) << csv.out;
    EXPECT_TRUE(csv.out.ends_with("\r\nZed,J\xc3\xb6rg,N,N,N,N,N,N,N,N,N,N,N,N,N,N,N,N,N,one.app,0\r\n"))
        << csv.out;
  }
  const StreamResult json_in_capitals = run_with({"--export=JSON", "one.app"});
  EXPECT_EQ(json_in_capitals.status, ExitStatus::code(0));
  EXPECT_TRUE(json_in_capitals.out.ends_with(",\"source\":\"one.app\",\"offset\":0}\n"))
      << json_in_capitals.out;

  // No file read, no header.
  const StreamResult missing = run_with({"--export", "none.app"});
  EXPECT_EQ(missing.status, ExitStatus::code(1));
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "tvg: none.app: No such file or directory\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "none.app"));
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
