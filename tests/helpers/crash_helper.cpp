// Test-only program: sets the terminal layer up on its standard descriptors
// as the program does, reads one key (so that the terminal's cursor-shape
// answer is taken first), then crashes as its argument says: segv, abort
// or fpe. The test checks that the terminal was given back before it died.
#include <cstdlib>
#include <cstring>

#include "platform/keyboard.hpp"
#include "platform/signals.hpp"
#include "platform/terminal.hpp"

namespace {

volatile int zero = 0;
int* volatile nowhere = nullptr;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 64;
  tvg::SignalHub signals;
  tvg::PosixTerminal terminal(tvg::terminal_setup_from_environment(0, 1));
  tvg::TerminalKeys keys(terminal, signals, nullptr);
  keys.read_key();
  terminal.write("crashing\r\n");
  if (std::strcmp(argv[1], "segv") == 0) *nowhere = 1;
  if (std::strcmp(argv[1], "fpe") == 0) zero = 100 / zero;
  if (std::strcmp(argv[1], "abort") == 0) std::abort();
  return 65;
}
