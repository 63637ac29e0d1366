// The rules from the host's facts to the screens, the echo and the key
// source of a run; main.cpp builds them. Console stream mode is the
// output_to_stream case: raw bytes to standard output, the echo on the
// controlling terminal.
#include "runtime/host_choice.hpp"

namespace tvg {

bool wants_controlling_terminal(const HostFacts& facts) {
  return !facts.output_is_console && facts.input_is_console;
}

ScreenTerminal screen_terminal(const HostFacts& facts) {
  if (facts.output_is_console) return ScreenTerminal::standard_output;
  if (wants_controlling_terminal(facts) && facts.controlling_terminal_found)
    return ScreenTerminal::controlling_terminal;
  return ScreenTerminal::none;
}

HostChoice choose_host(const HostFacts& facts) {
  HostChoice choice;
  choice.screen_terminal = screen_terminal(facts);
  if (choice.screen_terminal == ScreenTerminal::none) {
    choice.screen = ScreenKind::hidden;
  } else {
    choice.screen = facts.terminal_places_cursor ? ScreenKind::cells : ScreenKind::text;
  }
  choice.output_to_stream = !facts.output_is_console;
  choice.echo = facts.input_is_console || facts.output_is_console;
  choice.keys_from_terminal = facts.input_is_console;
  return choice;
}

}  // namespace tvg
