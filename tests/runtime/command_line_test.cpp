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

// Renders an argument vector for a failure trace, each argument in brackets so that empty ones and
// ones with spaces stay visible: {"-c", "ls -l"} gives " [-c] [ls -l]". An empty vector gives "
// (none)", while a vector holding one empty string gives " []", so the two cannot be confused.
std::string joined(const std::vector<std::string_view>& arguments) {
  std::string text;
  for (auto argument : arguments) text += " [" + std::string(argument) + "]";
  return text.empty() ? " (none)" : text;
}

// One row: the arguments without the program's name, and the parse they must give. The device is
// compared in each row, also where the output is not ALSA, so "default" stands for no device
// named.
struct Accepted {
  std::vector<std::string_view> arguments;
  Action action;
  Output output;
  std::string device;
};

// Order decides throughout. "--help --bogus" is help because the parse stops at the first, while
// the same two the other way round are refused in a later table. "-qh" still carries the silence
// that q set before h ended the parse. A later sound option replaces the whole choice, not just
// the output: "--sound=alsa:x" followed by "-q" must leave the device at "default", not "x".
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
    // The checks below do not stop the loop when they fail, so the trace is what ties a failure to
    // its row.
    SCOPED_TRACE("arguments" + joined(c.arguments));
    const CommandLine parsed = parse_command_line(c.arguments);
    EXPECT_EQ(parsed.action, c.action);
    // An accepted line leaves the problem empty, so a message left behind beside a valid action
    // fails here.
    EXPECT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.sound.output, c.output);
    EXPECT_EQ(parsed.sound.alsa_device, c.device);
  }
}

// The limit is written in milliseconds although the option takes minutes, and 0 means no limit:
// 0.02 minutes is 0.02 * 60,000 = 1,200.
struct IdleAndLoginCase {
  std::vector<std::string_view> arguments;
  long long idle_ms;
  Output output;
};

// --idle-timeout in minutes, decimals accepted, shortened, its value in the
// next argument; -c COMMAND as a login shell gets it, its command dropped.
TEST(CommandLine, TakesTheIdleLimitInMinutesAndIgnoresALoginShellsCommand) {
  // The smallest value, 0.000001 minutes, is 0.06 ms; cut to a whole number it would be 0 and
  // switch the limit off, so it must come out as 1. In "-c--idle-timeout=5" the rest of the
  // argument is c's value, so no limit is set; in "-qc" the c ends its group and takes the next
  // argument, "true". A repeated limit follows the last one given.
  const IdleAndLoginCase cases[] = {
      {{}, 0, Output::automatic},
      {{"--idle-timeout=10"}, 600'000, Output::automatic},
      {{"--idle-timeout=0.02"}, 1'200, Output::automatic},
      {{"--idle-timeout=.5"}, 30'000, Output::automatic},
      {{"--idle-timeout=2."}, 120'000, Output::automatic},
      {{"--idle-timeout=0"}, 0, Output::automatic},
      {{"--idle-timeout=0.000001"}, 1, Output::automatic},  // never rounded to no limit
      {{"--idle-timeout", "1.5"}, 90'000, Output::automatic},
      {{"--idle=3"}, 180'000, Output::automatic},
      {{"--i", "3"}, 180'000, Output::automatic},
      {{"--idle-timeout=1", "--idle-timeout=2"}, 120'000, Output::automatic},
      {{"-c", "ls -l; rm -rf /"}, 0, Output::automatic},
      {{"-c", "--help"}, 0, Output::automatic},  // a value, not an option
      {{"-c--idle-timeout=5"}, 0, Output::automatic},
      {{"-qc", "true"}, 0, Output::none},
      {{"--idle-timeout=1", "-c", "x", "-q"}, 60'000, Output::none},
  };
  for (const IdleAndLoginCase& c : cases) {
    SCOPED_TRACE("arguments" + joined(c.arguments));
    const CommandLine parsed = parse_command_line(c.arguments);
    // This holds for the row {"-c", "--help"} only if the word after -c is taken as its value;
    // read as an option it would make the action show_help.
    EXPECT_EQ(parsed.action, Action::run);
    EXPECT_EQ(parsed.problem, "");
    // The count is in the duration's own unit, so the table's numbers are right only while the
    // limit is kept in milliseconds.
    EXPECT_EQ(parsed.idle_limit.count(), c.idle_ms);
    EXPECT_EQ(parsed.sound.output, c.output);
  }
}

// The files are compared as a whole list, so their order and number count as well as their names.
struct ExportCase {
  std::vector<std::string_view> arguments;
  ExportFormat format;
  std::vector<std::string> files;
};

// --export takes its FORMAT only after "=", and with it the operands are the
// files to read, TVG.APP when there are none.
TEST(CommandLine, ExportTakesAFormatAfterTheEqualsSignAndFilesAsOperands) {
  // The separate word in {"--export", "json"} is an operand, so the format stays csv and a file
  // called json is read. After "--" even "-q" is a file name, and "-" is passed on as it stands.
  // Operands may come before the option, as "old.app" does, so they can be judged only once the
  // whole line has been read. Of two formats the last wins.
  const ExportCase cases[] = {
      {{"--export"}, ExportFormat::csv, {"TVG.APP"}},
      {{"--export=json"}, ExportFormat::json, {"TVG.APP"}},
      {{"--exp=csv", "a.app", "-", "b.app"}, ExportFormat::csv, {"a.app", "-", "b.app"}},
      {{"old.app", "--export"}, ExportFormat::csv, {"old.app"}},
      {{"--export", "json"}, ExportFormat::csv, {"json"}},  // a file, as with any optional value
      {{"--export", "--", "-q"}, ExportFormat::csv, {"-q"}},
      {{"-q", "--export=json", "--export=csv"}, ExportFormat::csv, {"TVG.APP"}},
      // A format's name in any case.
      {{"--export=CSV"}, ExportFormat::csv, {"TVG.APP"}},
      {{"--export=Json", "x.app"}, ExportFormat::json, {"x.app"}},
      {{"--export=jSON"}, ExportFormat::json, {"TVG.APP"}},
  };
  for (const ExportCase& c : cases) {
    SCOPED_TRACE("arguments" + joined(c.arguments));
    const CommandLine parsed = parse_command_line(c.arguments);
    EXPECT_EQ(parsed.action, Action::export_files);
    EXPECT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.export_format, c.format);
    EXPECT_EQ(parsed.export_files, c.files);
  }
  // Help overrides an export already asked for, just as it does a plain run.
  EXPECT_EQ(parse_command_line({"--export", "--help"}).action, Action::show_help);
  // The operand is allowed with --export, so the format is the one fault to name here.
  const CommandLine wrong = parse_command_line({"--export=xml", "TVG.APP"});
  EXPECT_EQ(wrong.action, Action::usage_error);
  EXPECT_EQ(wrong.problem, "invalid argument 'xml' for '--export' (csv or json)");
  EXPECT_EQ(reply_to(wrong).status, 2);
  // Near misses: nothing at all, a prefix, a longer word, and a word with bytes outside ASCII.
  // Option names may be shortened but formats may not, so "cs" is refused. The last value checks
  // that ignoring case leaves other bytes alone and that the message repeats them unchanged.
  for (const std::string_view value : {"", "cs", "csvs", "JSONL", "c\xc3\xa9v"}) {
    // Arguments are handled as string views, which own no text, so the joined argument is kept in
    // a named string that lives past the call.
    const std::string argument = "--export=" + std::string(value);
    EXPECT_EQ(parse_command_line({argument}).problem,
              "invalid argument '" + std::string(value) + "' for '--export' (csv or json)");
  }
}

// The message is compared in full, quotes and spacing included, so a change of wording in the
// parser has to be made here too.
struct Refused {
  std::vector<std::string_view> arguments;
  std::string problem;
};

// The parse reports one fault, the first from the left: {"-q", "one", "two"} names 'one' and says
// nothing of 'two'.
TEST(CommandLine, RefusesWhatItDoesNotKnowNamingTheFirstFault) {
  // The ending shared by each refused --sound value; it lists the accepted values, so a new output
  // needs a change here as well.
  const std::string values = " for '--sound' (auto, alsa, alsa:NAME, speaker or none)";
  // An unknown long option is quoted as typed with its value, '--c=x', while a short one is named
  // by its letter alone, so "-qx" reports 'x'. The row "--c=x" also shows that -c has no long
  // form. "-h" after "--" is an operand, and without --export an operand is an error. -c takes
  // exactly one argument, which leaves "extra" over.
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
      {{"-c"}, "option requires an argument -- 'c'"},
      {{"-qc"}, "option requires an argument -- 'c'"},
      {{"-c", "true", "extra"}, "extra operand 'extra'"},
      {{"--idle-timeout"}, "option '--idle-timeout' requires an argument"},
      {{"--c=x"}, "unrecognized option '--c=x'"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE("arguments" + joined(c.arguments));
    const CommandLine parsed = parse_command_line(c.arguments);
    EXPECT_EQ(parsed.action, Action::usage_error);
    EXPECT_EQ(parsed.problem, c.problem);
  }
}

// A limit is digits with at most one point and at least one digit: ".5" and "2." pass in the table
// above, "." does not. Signs, exponents, spaces, hexadecimal, "inf" and "nan" are refused, though
// the C library's strtod would read several of them. 600000 has the right form and is refused all
// the same, so a limit must pass more than the test of its form.
TEST(CommandLine, RefusesAnIdleLimitThatIsNotAPlainNumberOfMinutes) {
  for (const std::string_view value :
       {"", "-1", "+1", "1e3", "1,5", " 1", "1 ", "ten", "1.2.3", ".", "inf", "nan", "0x10", "600000"}) {
    // The brackets show the spaces in " 1" and "1 " and make the empty value visible.
    SCOPED_TRACE("value [" + std::string(value) + "]");
    const std::string argument = "--idle-timeout=" + std::string(value);
    const CommandLine parsed = parse_command_line({argument});
    EXPECT_EQ(parsed.action, Action::usage_error);
    // The value is quoted exactly as given, so its spaces must not be trimmed from the message.
    EXPECT_EQ(parsed.problem,
              "invalid argument '" + std::string(value) +
                  "' for '--idle-timeout' (minutes: a number such as 10 or 2.5; 0 for no limit)");
    EXPECT_EQ(reply_to(parsed).status, 2);
  }
}

TEST(CommandLine, HelpListsEveryOptionSoundValueAndExportFormatWithinEightyColumns) {
  const CommandLineReply reply = reply_to(parse_command_line({"--help"}));
  EXPECT_EQ(reply.status, 0);
  EXPECT_EQ(reply.err, "");
  EXPECT_TRUE(reply.out.starts_with("Usage: tvg [OPTION]...\n")) << reply.out;
  // The space closing an option's text makes sure the name ends there and is set apart from its
  // description. The six leading spaces put long options that have no letter in line with those
  // that do.
  for (const char* expected : {"-h, --help ", "-V, --version ", "-q, --quiet ", "      --sound=OUTPUT ",
                               "      --idle-timeout=MINUTES ", "  -c COMMAND ", "      --export[=FORMAT] ",
                               "--export[=FORMAT] [FILE]...", "124", "Exit status:"}) {
    EXPECT_NE(reply.out.find(expected), std::string::npos) << "no \"" << expected << "\" in\n" << reply.out;
  }
  // Each value of --sound and each format of --export heads a row of its
  // own below its option.
  for (const char* value : {"auto", "alsa", "alsa:NAME", "speaker", "none", "csv", "json"}) {
    // A row is at least twenty spaces, the value, two or more spaces and the start of a
    // description. The gap after the value keeps "alsa" from being satisfied by the row for
    // "alsa:NAME", and the indent keeps a mention inside a sentence from counting.
    const std::regex row("(^|\n) {20,}" + std::string(value) + "  +[a-zA-Z\"]");
    EXPECT_TRUE(std::regex_search(reply.out, row)) << "no row for " << value << " in\n" << reply.out;
  }
  // The spaces around "csv" pick out its row. A missing row would make find return npos and let
  // this pass, but the loop above has already checked for the row.
  EXPECT_LT(reply.out.find("--export"), reply.out.find("  csv  ")) << "the formats follow their option";
  EXPECT_LT(reply.out.find("  none  "), reply.out.find("  csv  "));
  std::istringstream lines(reply.out);
  // getline drops the newline, so the size is the width of the line alone. It counts bytes, which
  // equal columns only for ASCII text.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80U) << line;
  // Checked apart from the loop, since getline reads a last line the same way with or without its
  // newline.
  EXPECT_TRUE(reply.out.ends_with("\n"));
}

// The whole first line has to match, and the version needs at least two numbers: "tvg 1.2" and
// "tvg 1.2.3" pass, "tvg 1" does not.
TEST(CommandLine, VersionNamesTheProgramAndItsVersionFirst) {
  const CommandLineReply reply = reply_to(parse_command_line({"-V"}));
  EXPECT_EQ(reply.status, 0);
  EXPECT_EQ(reply.err, "");
  const std::string first_line = reply.out.substr(0, reply.out.find('\n'));
  EXPECT_TRUE(std::regex_match(first_line, std::regex(R"(tvg [0-9]+(\.[0-9]+)+)"))) << first_line;
  EXPECT_NE(reply.out.find("MIT License"), std::string::npos);
}

// Standard output stays empty, so a pipe or file that takes the program's output never receives
// the complaint.
TEST(CommandLine, UsageErrorIsTwoLinesOnStandardErrorWithStatusTwo) {
  const CommandLineReply reply = reply_to(parse_command_line({"--bogus"}));
  EXPECT_EQ(reply.status, 2);
  EXPECT_EQ(reply.out, "");
  EXPECT_EQ(reply.err, "tvg: unrecognized option '--bogus'\nTry 'tvg --help' for more information.\n");
}

}  // namespace
}  // namespace tvg
