// The program's top: runs the application flow, turns whatever ends it (the
// normal end, the break, a run-time error, a termination signal, the idle
// limit) into the report and the end sequence, and yields the exit status.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>

#include "base/errors.hpp"
#include "base/sites.hpp"
#include "console/keys.hpp"
#include "console/ports.hpp"
#include "console/screen.hpp"

namespace tvg {

// What the end sequence acts on, in its order.
struct EndServices {
  Screen& screen;
  KeySource& keys;
  ConsoleFlags flags;
  std::function<void()> close_all_files;
  std::function<void()> stop_music;
  std::function<void(std::chrono::milliseconds)> pause;  // may throw TerminationSignal
};

// The flow records the statement it is running, for the error location.
struct StatementSite {
  Site current = Site::start_up_tune;
};

[[noreturn]] void end_program();

class Program {
 public:
  explicit Program(EndServices services);

  // Runs `flow` to its end and then the end sequence; returns the exit status:
  // 0 for the normal and the break end, the error number after an error end,
  // 128 + the signal number after SIGHUP or SIGTERM, kIdleTimeoutStatus when
  // a key wait outlasted the idle limit (ended as a hang-up is, and said so).
  int run(const std::function<void(StatementSite&)>& flow);

  static constexpr std::chrono::milliseconds kKeyWaitPause{300};
  static constexpr std::string_view kIdleEndText = "Session ended: no key came for too long.";

 private:
  enum class Ending { normal, break_key, error, terminated };

  void write_report(int number, Site site);
  void write_line_end();
  void write_idle_end();
  void key_wait();
  // The end sequence; returns the exit status, reporting errors raised on the way.
  int end_sequence(Ending ending, int status, const StatementSite& site);

  EndServices services_;
};

}  // namespace tvg
