// How the program meets its host, from the few facts that decide it: which
// terminal shows the console, how the console is drawn there, where the
// program's output goes, whether typed lines are echoed and where the keys
// come from. Pure: main.cpp gathers the facts and builds what this says.
#pragma once

#include <cstdint>

namespace tvg {

struct HostFacts {
  bool input_is_console = true;   // standard input is a terminal
  bool output_is_console = true;  // standard output is a terminal
  // The controlling terminal opened (looked for only where
  // wants_controlling_terminal says).
  bool controlling_terminal_found = false;
  // The terminal that shows the console can place its cursor (its terminfo
  // entry has cup, or it is unknown and taken as an xterm).
  bool terminal_places_cursor = true;
};

// The terminal the console is shown on.
enum class ScreenTerminal : std::uint8_t { standard_output, controlling_terminal, none };

// How the console's screen meets that terminal: its cells drawn, as text
// alone (a terminal that cannot place its cursor), or kept without being
// shown (no terminal to show it on).
enum class ScreenKind : std::uint8_t { cells, text, hidden };

struct HostChoice {
  ScreenTerminal screen_terminal = ScreenTerminal::standard_output;
  ScreenKind screen = ScreenKind::cells;
  bool output_to_stream = false;   // what the program writes goes to standard output as bytes
  bool echo = true;                // typed lines are echoed on the console's screen
  bool keys_from_terminal = true;  // else one key per byte of standard input
  friend bool operator==(const HostChoice&, const HostChoice&) = default;
};

// The controlling terminal is looked for when standard output is not the
// console but the keys are typed: it shows their echo.
bool wants_controlling_terminal(const HostFacts& facts);

// The terminal the console is shown on; it does not depend on
// terminal_places_cursor, which is known only once that terminal is set up.
ScreenTerminal screen_terminal(const HostFacts& facts);

HostChoice choose_host(const HostFacts& facts);

}  // namespace tvg
