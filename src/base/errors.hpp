// Run-time errors and the other ways out of the running program.
// Every subsystem raises through these types; only the program's top turns
// them into a report, the terminal restore and the exit status.
#pragma once

#include <string_view>

namespace tvg {

// A numbered run-time error (1 to 255). Where it stood is the statement the
// flow was running (StatementSite), which the program's top reads.
struct RuntimeError {
  int number;
};

// The numbers this system raises, by name.
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kDeviceFault = 25;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadRecordNumber = 63;
inline constexpr int kBadFileName = 64;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;

[[noreturn]] void raise_runtime_error(int number);

// The message of an error number, or "Unprintable error".
std::string_view error_message(int number);

// The normal end (`end_program`) and the break end (the break key at a
// line input).
struct ProgramEnd {
  enum class Kind { normal, break_key };
  Kind kind;
};

// SIGHUP or SIGTERM arrived: end at once, without the key wait.
struct TerminationSignal {
  int signo;
};

}  // namespace tvg
