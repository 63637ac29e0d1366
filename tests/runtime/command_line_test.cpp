// The command line's parse (a table of argument vectors and what each asks
// for) and the replies it gives: the help and version texts, and a usage
// error's two lines with status 2.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/command_line.hpp"

namespace tvg {
namespace {

using Action = CommandLine::Action;
using Output = SoundChoice::Output;

// Renders a row's arguments for a failure message. Brackets keep an empty argument or one with
// spaces visible: {"--sound", "none"} gives " [--sound] [none]", and an empty vector gives "
// (none)". The leading space lets the callers append the result straight to "arguments".
std::string joined(const std::vector<std::string_view>& arguments) {
  std::string text;
  for (auto argument : arguments) text += " [" + std::string(argument) + "]";
  return text.empty() ? " (none)" : text;
}

// One command line that must parse, with the whole result expected of it. The expected problem has
// no field here because the test wants it empty for each row.
struct Accepted {
  std::vector<std::string_view> arguments;
  Action action;
  Output output;
  // The name after "alsa:", colons included, so "alsa:hw:1,0" gives "hw:1,0". It is "default" in
  // the other rows, even after {"--sound=alsa:x", "-q"}: a later sound option replaces the device
  // as well as the output.
  std::string device;
};

// Options take effect from left to right, which the mixed rows pin down: "-qh" shows the help yet
// still carries Output::none, because q was applied before h ended the scan. An unambiguous
// beginning of a long name is enough, so "--so=none" counts as "--sound=none".
TEST(CommandLine, AcceptsEachFormAsGetoptLongWould) {
  const Accepted cases[] = {
      {{}, Action::run, Output::automatic, "default"},
      {{"-h"}, Action::show_help, Output::automatic, "default"},
      {{"--help"}, Action::show_help, Output::automatic, "default"},
      {{"--he"}, Action::show_help, Output::automatic, "default"},
      {{"-V"}, Action::show_version, Output::automatic, "default"},
      {{"--version"}, Action::show_version, Output::automatic, "default"},
      {{"--vers"}, Action::show_version, Output::automatic, "default"},
      // No sound, five ways.
      {{"-q"}, Action::run, Output::none, "default"},
      {{"--quiet"}, Action::run, Output::none, "default"},
      {{"--sound=none"}, Action::run, Output::none, "default"},
      {{"--sound", "none"}, Action::run, Output::none, "default"},
      {{"--so=none"}, Action::run, Output::none, "default"},
      {{"--sound=auto"}, Action::run, Output::automatic, "default"},
      {{"--sound=alsa"}, Action::run, Output::alsa, "default"},
      {{"--sound=alsa:hw:1,0"}, Action::run, Output::alsa, "hw:1,0"},
      {{"--sound", "alsa:plug:dmix"}, Action::run, Output::alsa, "plug:dmix"},
      {{"--sound=speaker"}, Action::run, Output::speaker, "default"},
      {{"--sound", "speaker"}, Action::run, Output::speaker, "default"},
      // The last sound option wins.
      {{"-q", "--sound=alsa"}, Action::run, Output::alsa, "default"},
      {{"--sound=alsa:x", "-q"}, Action::run, Output::none, "default"},
      {{"--sound=none", "--sound=auto"}, Action::run, Output::automatic, "default"},
      {{"--sound=speaker", "-q"}, Action::run, Output::none, "default"},
      {{"-q", "--sound=speaker"}, Action::run, Output::speaker, "default"},
      // --help and --version act where they stand, grouped or not, before
      // or after operands; what follows them is not looked at.
      {{"--help", "--bogus"}, Action::show_help, Output::automatic, "default"},
      {{"-qh"}, Action::show_help, Output::none, "default"},
      {{"-Vh"}, Action::show_version, Output::automatic, "default"},
      {{"extra", "--version"}, Action::show_version, Output::automatic, "default"},
  };
  for (const Accepted& c : cases) {
    // The rows share the expectations below, so the trace is what tells which row failed.
    SCOPED_TRACE("arguments" + joined(c.arguments));
    const CommandLine parsed = parse_command_line(c.arguments);
    EXPECT_EQ(parsed.action, c.action);
    EXPECT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.sound.output, c.output);
    EXPECT_EQ(parsed.sound.alsa_device, c.device);
  }
}

// One command line that must be refused. Only the action and the problem are compared, so the
// sound choice left behind by a refused line is not fixed by these tests.
struct Refused {
  std::vector<std::string_view> arguments;
  // The bare message, without the "tvg: " prefix and the line ends that reply_to puts around it.
  std::string problem;
};

// The scan stops at its first fault, so "--bogus" is reported although "--help" follows. Operands
// are different: they are refused only once the options are through, which is why {"extra",
// "--version"} is accepted in the table above. After "--" even "-h" is an operand, and of several
// operands the first is named.
TEST(CommandLine, RefusesWhatItDoesNotKnowNamingTheFirstFault) {
  // The tail shared by the rows with a bad --sound value. A value added to the option must be
  // added here too, since the message is compared whole.
  const std::string values = " for '--sound' (auto, alsa, alsa:NAME, speaker or none)";
  const Refused cases[] = {
      {{"--bogus", "--help"}, "unrecognized option '--bogus'"},
      {{"--=x"}, "unrecognized option '--=x'"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"-qx"}, "invalid option -- 'x'"},
      {{"--help=yes"}, "option '--help' doesn't allow an argument"},
      {{"--sound"}, "option '--sound' requires an argument"},
      {{"--sound=beeper"}, "invalid argument 'beeper'" + values},
      // Values are whole words: no prefix, no device name, no capitals.
      {{"--sound=spk"}, "invalid argument 'spk'" + values},
      {{"--sound=speaker:pcspkr"}, "invalid argument 'speaker:pcspkr'" + values},
      {{"--sound=SPEAKER"}, "invalid argument 'SPEAKER'" + values},
      {{"--sound=alsa:"}, "invalid argument 'alsa:'" + values},
      {{"--sound="}, "invalid argument ''" + values},
      {{"--sound=ALSA"}, "invalid argument 'ALSA'" + values},
      {{"TVG.APP"}, "extra operand 'TVG.APP'"},
      {{"-q", "one", "two"}, "extra operand 'one'"},
      {{"-"}, "extra operand '-'"},
      {{"--", "-h"}, "extra operand '-h'"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE("arguments" + joined(c.arguments));
    const CommandLine parsed = parse_command_line(c.arguments);
    EXPECT_EQ(parsed.action, Action::usage_error);
    EXPECT_EQ(parsed.problem, c.problem);
  }
}

TEST(CommandLine, HelpListsEveryOptionAndSoundValueWithinEightyColumns) {
  const CommandLineReply reply = reply_to(parse_command_line({"--help"}));
  EXPECT_EQ(reply.status, 0);
  EXPECT_EQ(reply.err, "");
  EXPECT_TRUE(reply.out.starts_with("Usage: tvg [OPTION]...\n")) << reply.out;
  // The space that ends each option's text keeps a longer name with the same beginning from
  // matching.
  for (const char* expected :
       {"-h, --help ", "-V, --version ", "-q, --quiet ", "      --sound=OUTPUT ", "Exit status:"}) {
    EXPECT_NE(reply.out.find(expected), std::string::npos) << "no \"" << expected << "\" in\n" << reply.out;
  }
  // Each value of --sound heads a row of its own below the option.
  for (const char* value : {"auto", "alsa", "alsa:NAME", "speaker", "none"}) {
    // A row is at least 20 spaces, the value, two or more spaces and then a letter or a quote. The
    // spaces after the value keep the "alsa:NAME" row from passing as the one for "alsa". The \n
    // alternative finds rows below the first line even where ^ matches only at the start of the
    // text.
    const std::regex row("(^|\n) {20,}" + std::string(value) + "  +[a-zA-Z\"]");
    EXPECT_TRUE(std::regex_search(reply.out, row)) << "no row for " << value << " in\n" << reply.out;
  }
  std::istringstream lines(reply.out);
  // getline drops the line end, so a line of exactly 80 passes. size() counts bytes, so a
  // character outside ASCII would count more than once.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80U) << line;
  EXPECT_TRUE(reply.out.ends_with("\n"));
}

TEST(CommandLine, VersionNamesTheProgramAndItsVersionFirst) {
  const CommandLineReply reply = reply_to(parse_command_line({"-V"}));
  EXPECT_EQ(reply.status, 0);
  EXPECT_EQ(reply.err, "");
  // Without a line end, find gives npos and the whole text is taken as the first line.
  const std::string first_line = reply.out.substr(0, reply.out.find('\n'));
  // Only the form is fixed, so a new version number needs no change here. The whole line must
  // match: "tvg 1.0" passes, while "tvg 1" fails for want of a dotted part.
  EXPECT_TRUE(std::regex_match(first_line, std::regex(R"(tvg [0-9]+(\.[0-9]+)+)"))) << first_line;
  EXPECT_NE(reply.out.find("MIT License"), std::string::npos);
}

// The parse's problem text appears unchanged between the prefix and the line end, and standard
// output stays empty.
TEST(CommandLine, UsageErrorIsTwoLinesOnStandardErrorWithStatusTwo) {
  const CommandLineReply reply = reply_to(parse_command_line({"--bogus"}));
  EXPECT_EQ(reply.status, 2);
  EXPECT_EQ(reply.out, "");
  EXPECT_EQ(reply.err, "tvg: unrecognized option '--bogus'\nTry 'tvg --help' for more information.\n");
}

}  // namespace
}  // namespace tvg
