// The command line: one table of options, one of --sound's values and one of
// --export's formats, read by a getopt_long-style scan and written out as
// the --help text.
#include "runtime/command_line.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "base/upper_case.hpp"

#ifndef TVG_VERSION
#error "TVG_VERSION is set by the build from the project's version"
#endif

namespace tvg {
namespace {

// Turns the program's arguments into a CommandLine, and a CommandLine into the text and exit
// status that answer it. parse_command_line walks the arguments and hands each option to a Scan,
// which looks it up in kOptions and passes its value to apply. That stores the choice or records a
// failure, and the first verdict ends the walk. Operands are only gathered on the way and judged
// at the end. The same tables feed the matching, the error reports and the help text, so a changed
// row changes all three.
constexpr std::string_view kProgram = "tvg";

// What an option does, apart from how it is spelled: Scan::apply has one case for each value, so a
// new one needs its case there as well as a row in kOptions.
enum class Effect { help, version, quiet, sound, idle_timeout, login_command, export_files };

struct Option {
  char short_name;              // 0: none
  std::string_view long_name;   // empty: none
  std::string_view value_name;  // empty: the option takes no value; "[X]": a value only after "="
  Effect effect;
  std::string_view description;
};

// Row order is the order of the help text. Long names may be shortened to an unambiguous
// beginning, and at present no two share a first letter, so "--v" is enough for --version. A new
// name with a letter already used makes such short forms ambiguous.
constexpr Option kOptions[] = {
    {'h', "help", "", Effect::help, "show this help and exit"},
    {'V', "version", "", Effect::version, "show the version and exit"},
    {'q', "quiet", "", Effect::quiet, "no sound, as --sound=none"},
    {0, "sound", "OUTPUT", Effect::sound, "where the tune is heard (default auto):"},
    {0, "idle-timeout", "MINUTES", Effect::idle_timeout, "end the run when no key comes for MINUTES"},
    {'c', "", "COMMAND", Effect::login_command, "ignored, for a login shell of tvg"},
    {0, "export", "[FORMAT]", Effect::export_files, "write the applications of FILE... (TVG.APP) in FORMAT:"},
};

// The bracket is part of the data: help_text cuts it off again to print "[=FORMAT]".
bool value_optional(const Option& option) { return option.value_name.starts_with('['); }

// What --export=FORMAT accepts, the default first.
struct ExportFormatValue {
  std::string_view name;
  ExportFormat format;
  std::string_view description;
};

constexpr ExportFormatValue kExportFormats[] = {
    {"csv", ExportFormat::csv, "RFC 4180, a header row first; the default"},
    {"json", ExportFormat::json, "JSON Lines, an object a line"},
};

// Goes through apply like a typed value, so it has to be a name export_format_from accepts; taking
// it from the table's first row ensures that.
constexpr std::string_view kDefaultExportFormat = kExportFormats[0].name;

// An idle limit longer than a year is surely a slip of the keyboard.
constexpr double kMaxIdleMinutes = 60.0 * 24 * 366;

// `name` is what the argument is matched against, `shown` is what the help and the error report
// print; they differ only for the row that takes a device name.
struct SoundValue {
  std::string_view name;  // "alsa:" takes the device's name after it
  SoundChoice::Output output;
  std::string_view shown;
  std::string_view description;
};

constexpr SoundValue kSoundValues[] = {
    {"auto", SoundChoice::Output::automatic, "auto", "none remotely, speaker on a VT, else alsa"},
    {"alsa", SoundChoice::Output::alsa, "alsa", "ALSA \"default\""},
    {"alsa:", SoundChoice::Output::alsa, "alsa:NAME", "the ALSA device NAME"},
    {"speaker", SoundChoice::Output::speaker, "speaker", "the PC speaker, else none"},
    {"none", SoundChoice::Output::none, "none", "silence that keeps the tune's time"},
};

// Letter case is ignored here, unlike in sound_from, which compares exactly.
std::optional<ExportFormat> export_format_from(std::string_view value) {
  for (const ExportFormatValue& row : kExportFormats)
    if (same_ignoring_case(value, row.name)) return row.format;  // in any case
  return std::nullopt;
}

std::string in_quotes(std::string_view text) {
  std::string shown(1, '\'');
  shown.append(text).push_back('\'');
  return shown;
}

std::optional<SoundChoice> sound_from(std::string_view value) {
  for (const SoundValue& row : kSoundValues) {
    const bool takes_name = row.name.ends_with(':');
    // A row ending in a colon is passed over unless the value begins with it and has something
    // after it; the other rows must match whole. So "alsa:hw:0" gives the device "hw:0", while
    // "alsa:" alone fits no row and is refused.
    if (takes_name ? !value.starts_with(row.name) || value.size() == row.name.size() : value != row.name)
      continue;
    SoundChoice choice{.output = row.output};
    if (takes_name) choice.alsa_device = std::string(value.substr(row.name.size()));
    return choice;
  }
  return std::nullopt;
}

// MINUTES: digits with an optional decimal point and fraction, as 10, 2.5
// or .5; 0 is no limit. A limit below a millisecond is one millisecond.
std::optional<std::chrono::milliseconds> idle_limit_from(std::string_view value) {
  const std::size_t point = value.find('.');
  const std::string_view whole = value.substr(0, point);
  // The test for npos is needed because npos + 1 wraps to 0: "10" would then have "10" as its
  // fraction too and be read as 10.1.
  const std::string_view fraction = point == std::string_view::npos ? "" : value.substr(point + 1);
  const auto digits = [](std::string_view text) {
    return text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  // An empty part counts as digits, so "10." and ".5" pass; the sum of the sizes refuses "" and
  // ".". A second point lands in the fraction and fails there, as do signs and exponents.
  if (!digits(whole) || !digits(fraction) || whole.size() + fraction.size() == 0) return std::nullopt;
  // Digit by digit: floating-point from_chars is missing from some C++ libraries.
  double minutes = 0;
  // A very long row of digits grows to infinity at worst, which the limit below refuses.
  for (const char digit : whole) minutes = minutes * 10 + (digit - '0');
  double place = 1;
  // `place` is divided before it is used: for "2.5" it becomes 0.1, and 5 * 0.1 is added to 2.
  for (const char digit : fraction) minutes += (digit - '0') * (place /= 10);
  // Checked before the conversion, so the product stays far inside long long: the largest accepted
  // value, 527040 minutes, is 31622400000 ms.
  if (minutes > kMaxIdleMinutes) return std::nullopt;
  // Zero has to leave here, or the minimum of 1 below would turn "no limit" into a limit of one
  // millisecond.
  if (minutes == 0) return std::chrono::milliseconds::zero();
  return std::chrono::milliseconds(std::max<long long>(1, std::llround(minutes * 60'000)));
}

// "a, b or c": a value's choices, as a wrong one's report lists them.
template <typename Row, std::size_t N>
std::string choices(const Row (&rows)[N], std::string_view Row::*shown) {
  std::string list;
  for (std::size_t i = 0; i < N; ++i) {
    // The last separator is " or ", the earlier ones commas: the two export formats give "csv or
    // json".
    if (i > 0) list += i + 1 == N ? " or " : ", ";
    list += rows[i].*shown;
  }
  return list;
}

// Names the option by its long name, so it suits only options that have one, as the three that
// check their value do.
std::string invalid_argument(std::string_view value, const Option& option, std::string_view accepted) {
  return "invalid argument " + in_quotes(value) + " for '--" + std::string(option.long_name) + "' (" +
         std::string(accepted) + ")";
}

// The scan's state: what has been chosen so far, and the verdict once one
// is reached (help, version, or an error).
struct Scan {
  // Later options overwrite earlier ones: "--quiet --sound=alsa" ends with alsa.
  CommandLine result;
  // Once true, neither the walk over the arguments nor a group of short letters goes on, so
  // "--help --bogus" shows the help and never reports the second option.
  bool decided = false;
  // Kept until the end because --export, which makes operands legal, may come after them.
  std::vector<std::string> operands;

  void fail(std::string problem) {
    result.action = CommandLine::Action::usage_error;
    result.problem = std::move(problem);
    decided = true;
  }

  void apply(const Option& option, std::string_view value) {
    switch (option.effect) {
      case Effect::help:
        result.action = CommandLine::Action::show_help;
        decided = true;
        break;
      case Effect::version:
        result.action = CommandLine::Action::show_version;
        decided = true;
        break;
      case Effect::quiet: result.sound = SoundChoice{.output = SoundChoice::Output::none}; break;
      case Effect::sound:
        if (auto choice = sound_from(value)) {
          result.sound = std::move(*choice);
        } else {
          fail(invalid_argument(value, option, choices(kSoundValues, &SoundValue::shown)));
        }
        break;
      case Effect::idle_timeout:
        if (auto limit = idle_limit_from(value)) {
          result.idle_limit = *limit;
        } else {
          fail(invalid_argument(value, option, "minutes: a number such as 10 or 2.5; 0 for no limit"));
        }
        break;
      // The value is still consumed, otherwise the COMMAND of "-c COMMAND" would be reported as an
      // extra operand.
      case Effect::login_command: break;  // what a login shell is asked to run; tvg runs itself
      case Effect::export_files:
        // Set before the format is checked; on a bad format fail() replaces it with usage_error.
        result.action = CommandLine::Action::export_files;
        if (auto format = export_format_from(value)) {
          result.export_format = *format;
        } else {
          fail(invalid_argument(value, option, choices(kExportFormats, &ExportFormatValue::name)));
        }
        break;
    }
  }

  // "--name", "--name=value" or "--name value"; `next` is the argument
  // after it, taken as the value where one is needed and none was given.
  // True when `next` was taken.
  bool long_option(std::string_view text, std::optional<std::string_view> next) {
    // Only the first "=" separates, so a value may contain others.
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const Option* found = nullptr;
    std::string candidates;
    int matches = 0;
    // Every long name starts with the empty string, so "--=x" would be called ambiguous; the empty
    // span makes it an unrecognized option.
    for (const Option& option :
         name.empty() ? std::span<const Option>() : std::span<const Option>(kOptions)) {
      if (option.long_name.empty()) continue;
      // An exact name wins over names that merely begin with it, whatever was counted before.
      if (option.long_name == name) {
        found = &option;
        matches = 1;
        break;
      }
      if (option.long_name.starts_with(name)) {
        found = &option;
        ++matches;
        candidates += " '--" + std::string(option.long_name) + "'";
      }
    }
    if (matches == 0) {
      fail("unrecognized option " + in_quotes("--" + std::string(text)));
      return false;
    }
    if (matches > 1) {
      fail("option " + in_quotes("--" + std::string(name)) + " is ambiguous; possibilities:" + candidates);
      return false;
    }
    // The full name, even where the user typed a shortened one: "--qui=1" is reported as
    // '--quiet'.
    const std::string shown = "--" + std::string(found->long_name);
    if (found->value_name.empty()) {
      if (equals != std::string_view::npos)
        fail("option " + in_quotes(shown) + " doesn't allow an argument");
      else
        apply(*found, {});
      return false;
    }
    if (equals != std::string_view::npos) {
      // An empty value, as in "--sound=", is passed on and judged by apply; the next argument is
      // not taken in its place.
      apply(*found, text.substr(equals + 1));
      return false;
    }
    // Tested before `next` is looked at, so in "--export FILE" the FILE stays an operand.
    if (value_optional(*found)) {
      apply(*found, kDefaultExportFormat);  // the one option whose value may be left out
      return false;
    }
    if (!next) {
      fail("option " + in_quotes(shown) + " requires an argument");
      return false;
    }
    // Taken even when it looks like an option: "--sound --quiet" reports '--quiet' as an invalid
    // argument.
    apply(*found, *next);
    return true;
  }

  // "-abc": each letter an option; one that takes a value takes the rest of
  // the group ("-cCOMMAND"), else `next` ("-c COMMAND"). True when `next`
  // was taken.
  bool short_options(std::string_view letters, std::optional<std::string_view> next) {
    for (std::size_t i = 0; i < letters.size(); ++i) {
      const char letter = letters[i];
      const Option* found = nullptr;
      for (const Option& option : kOptions) {
        // The search does not stop at a match, so short letters must be unique in the table; of
        // two equal ones the later row would win.
        if (option.short_name != 0 && option.short_name == letter) found = &option;
      }
      if (found == nullptr) {
        fail("invalid option -- " + in_quotes(std::string_view(&letter, 1)));
        return false;
      }
      if (!found->value_name.empty()) {
        // "-qcls" applies q and gives c the value "ls"; in "-qc ls" the c is the last letter and
        // takes the next argument.
        if (i + 1 < letters.size()) {
          apply(*found, letters.substr(i + 1));
          return false;
        }
        if (!next) {
          fail("option requires an argument -- " + in_quotes(std::string_view(&letter, 1)));
          return false;
        }
        apply(*found, *next);
        return true;
      }
      apply(*found, {});
      // Letters after a verdict are not looked at: "-hx" shows the help without complaining of x.
      if (decided) return false;
    }
    return false;
  }

  void operand(std::string_view text) { operands.emplace_back(text); }
};

std::string help_text() {
  std::string text = "Usage: " + std::string(kProgram) +
                     " [OPTION]...\n"
                     "  or:  " +
                     std::string(kProgram) +
                     " --export[=FORMAT] [FILE]...\n"
                     "The membership applicator of Transporters of Vintage Games: plays its tune,\n"
                     "then shows the main menu. Applications are appended to TVG.APP in the\n"
                     "current directory.\n\n";
  // Two columns: the option or value, then its description.
  const auto add_row = [&text](std::size_t indent, std::string_view left, std::size_t column,
                               std::string_view description) {
    const std::size_t start = text.size();
    text.append(indent, ' ').append(left);
    const std::size_t width = text.size() - start;
    // At least two spaces, even when the left side is too wide; the test also keeps the unsigned
    // subtraction from wrapping. "  -h, --help" is 12 wide and gets 12 spaces to reach column 24,
    // while the --idle-timeout row is 28 wide and gets 2.
    text.append(width + 2 > column ? 2 : column - width, ' ');
    text.append(description).push_back('\n');
  };
  constexpr std::size_t kDescriptionColumn = 24;
  for (const Option& option : kOptions) {
    std::string left;
    // "-h, " is four characters wide, hence the four spaces in the other branch: long names line
    // up with or without a letter.
    if (option.short_name != 0)
      left.append(1, '-').append(1, option.short_name).append(option.long_name.empty() ? " " : ", ");
    else
      left.append(4, ' ');
    if (!option.long_name.empty()) left.append("--").append(option.long_name);
    // Must come before the plain non-empty test, which a bracketed name would also pass.
    if (value_optional(option))
      left.append("[=").append(option.value_name.substr(1));
    else if (!option.value_name.empty())
      left.append(option.long_name.empty() ? "" : "=").append(option.value_name);
    add_row(2, left, kDescriptionColumn, option.description);
    constexpr std::size_t kValueColumn = kDescriptionColumn + 2;
    // 11 is the longest value shown, "alsa:NAME" with 9 characters, and the two-space gap; a
    // longer one would push its own description to the right.
    constexpr std::size_t kValueDescriptionColumn = kValueColumn + 11;
    if (option.effect == Effect::sound) {
      for (const SoundValue& value : kSoundValues)
        add_row(kValueColumn, value.shown, kValueDescriptionColumn, value.description);
    } else if (option.effect == Effect::export_files) {
      for (const ExportFormatValue& format : kExportFormats)
        add_row(kValueColumn, format.name, kValueDescriptionColumn, format.description);
    }
  }
  // Written by hand: a change to kUsageErrorStatus or another exit status has to be repeated here.
  text +=
      "\nExit status: 0 at the normal end and after a break, the run-time error's\n"
      "number after an error, 1 when the program cannot start, 2 for a wrong\n"
      "command line, 124 after --idle-timeout, 128 + n after signal n. See tvg(1).\n";
  return text;
}

std::string version_text() {
  return std::string(kProgram) + " " + TVG_VERSION +
         "\n"
         "Copyright (C) 2026 The tvg developers.\n"
         "This is free software under the MIT License: you may use, copy, change\n"
         "and pass it on. There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace

// Expects the arguments without the program's name, since the first element is scanned like the
// rest.
CommandLine parse_command_line(const std::vector<std::string_view>& arguments) {
  Scan scan;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size() && !scan.decided; ++i) {
    const std::string_view argument = arguments[i];
    // After "--" everything is an operand, even a second "--". A lone "-" and an empty argument
    // are operands too.
    if (options_ended || argument == "-" || !argument.starts_with('-')) {
      scan.operand(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument.starts_with("--")) {
      std::optional<std::string_view> next;
      if (i + 1 < arguments.size()) next = arguments[i + 1];
      // Steps over the argument the option took as its value, so it is not scanned again.
      if (scan.long_option(argument.substr(2), next)) ++i;
    } else {
      std::optional<std::string_view> next;
      if (i + 1 < arguments.size()) next = arguments[i + 1];
      if (scan.short_options(argument.substr(1), next)) ++i;
    }
  }
  // A verdict already reached stands, so "tvg foo --help" shows the help rather than an extra
  // operand error.
  if (!scan.decided) {
    if (scan.result.action == CommandLine::Action::export_files) {
      scan.result.export_files = scan.operands.empty() ? std::vector<std::string>{"TVG.APP"} : scan.operands;
    } else if (!scan.operands.empty()) {
      // Only the first extra operand is named.
      scan.fail("extra operand " + in_quotes(scan.operands.front()));
    }
  }
  return scan.result;
}

// Help and version go to `out` with status 0, a usage error to `err` with its own status. The two
// actions that do real work have no text here and get a default reply.
CommandLineReply reply_to(const CommandLine& command) {
  switch (command.action) {
    case CommandLine::Action::show_help: return {.out = help_text(), .err = "", .status = 0};
    case CommandLine::Action::show_version: return {.out = version_text(), .err = "", .status = 0};
    case CommandLine::Action::usage_error:
      return {.out = "",
              .err = std::string(kProgram) + ": " + command.problem + "\nTry '" + std::string(kProgram) +
                     " --help' for more information.\n",
              .status = kUsageErrorStatus};
    case CommandLine::Action::run:
    case CommandLine::Action::export_files: break;
  }
  return {};
}

}  // namespace tvg
