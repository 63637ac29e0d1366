// Run-time errors and the other ways out of the running program.
// Every subsystem raises through these types; only the program's top turns
// them into a report, the terminal restore and the exit status.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/sites.hpp"

namespace tvg {

// A numbered run-time error (1 to 255). The site is filled in by the
// application statement that was running when it was raised.
struct RuntimeError {
  int number;
  std::optional<Site> site = std::nullopt;
};

[[noreturn]] void raise_runtime_error(int number);

// The message of an error number, or "Unprintable error".
std::string_view error_message(int number);

// The normal end (`end_program`) and the break end (`break_program`).
struct ProgramEnd {
  enum class Kind { normal, break_key };
  Kind kind;
};

// SIGHUP or SIGTERM arrived: end at once, without the key wait.
struct TerminationSignal {
  int signo;
};

}  // namespace tvg
