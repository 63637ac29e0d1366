// Starting a program under test: its argument vector, environment and
// working directory prepared before fork, so that the child only makes
// async-signal-safe calls; and its end as an exit status.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tvg::test {

using Duration = std::chrono::milliseconds;
inline constexpr Duration kDefaultDeadline{20000};

// How a child ended, or that it had not ended by a deadline.
struct ExitStatus {
  enum class Kind { running, exited, signalled };
  Kind kind = Kind::running;
  int value = 0;  // exit code or signal number

  static ExitStatus code(int c) { return {Kind::exited, c}; }
  static ExitStatus signalled(int s) { return {Kind::signalled, s}; }
  static ExitStatus from_wait_status(int wait_status);
  bool ended() const { return kind != Kind::running; }
  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

struct ProgramLaunch {
  std::vector<std::string> argv;                         // argv[0] is a path or a name looked up in PATH
  std::vector<std::pair<std::string, std::string>> env;  // added or replacing
  std::filesystem::path cwd;                             // empty: the test's own working directory
  // RLIMIT_FSIZE for the child: writes past it fail as on a full medium.
  std::optional<unsigned long> file_size_limit;
};

// What the child does with its descriptors before exec.
struct ChildSetup {
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
  bool new_session = true;   // setsid(): no controlling terminal
  int controlling_tty = -1;  // made the controlling terminal after setsid
};

// Forks and execs. Every signal disposition is reset to default and the
// signal mask cleared in the child; descriptors above 2 are closed. The
// environment is the test's own with TERM=xterm-256color and LANG=C.UTF-8,
// every LC_* variable, NO_COLOR and XTERM_VERSION removed, then launch.env
// applied.
pid_t start_child(const ProgramLaunch& launch, const ChildSetup& setup);

// Opens /dev/null on any of descriptors 0 to 2 that is closed, so that the
// descriptors made for a child never land there. Call before making them.
void reserve_standard_descriptors();

// A descriptor that becomes readable when the child ends (pidfd), or -1
// where the kernel has none.
int open_exit_notifier(pid_t pid);

}  // namespace tvg::test
