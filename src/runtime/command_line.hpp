// The command line in GNU style: its options as a table, the parse into what
// the program is to do, and the texts of --help, --version and a usage error.
// Pure: it returns the reply and writes nothing.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/export_format.hpp"
#include "runtime/sound_choice.hpp"

namespace tvg {

struct CommandLine {
  enum class Action { run, export_files, show_help, show_version, usage_error };
  Action action = Action::run;
  SoundChoice sound;
  ExportFormat export_format = ExportFormat::csv;  // --export=FORMAT
  std::vector<std::string> export_files;           // the operands of --export; TVG.APP when none
  std::chrono::milliseconds idle_limit{0};         // --idle-timeout; 0: no limit
  std::string problem;                             // for a usage error: what was wrong
};

// The arguments after the program's name. Options may come in any order
// and before or after operands, as with getopt_long: a long option may be
// shortened to any prefix that names one option, short options may be
// grouped (-qh), and "--" ends the options. --help and --version act where
// they stand; a later option does not count. Of -q and --sound the last wins,
// as of several --idle-timeout. "-c COMMAND", what sshd and login give a
// login shell, is accepted and its command dropped. Operands are taken only
// with --export, whose FORMAT comes only after "=" and is named in any case.
CommandLine parse_command_line(const std::vector<std::string_view>& arguments);

// What the program prints and its exit status when it does not run:
// --help and --version on standard output with status 0, a usage error on
// standard error with status 2.
struct CommandLineReply {
  std::string out;
  std::string err;
  int status = 0;
};
CommandLineReply reply_to(const CommandLine& command);

inline constexpr int kUsageErrorStatus = 2;

}  // namespace tvg
