// Test-only program: sets the terminal layer up on its standard descriptors
// as the program does, reads one key (so that the terminal's cursor-shape
// answer is taken first), then dies as its arguments say: "segv", "abort"
// or "fpe" on the main thread; "worker-segv" or "worker-abort" on a worker
// thread; "signal N" sends signal N to the process while a worker runs.
// The test checks that the terminal was given back before it died.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/host/signals.hpp"
#include "platform/host/worker_thread.hpp"
#include "platform/terminal/keyboard.hpp"
#include "platform/terminal/terminal.hpp"

namespace {

volatile int zero = 0;
int* volatile nowhere = nullptr;

[[noreturn]] void crash(const char* how) {
  if (std::strcmp(how, "segv") == 0) *nowhere = 1;
  if (std::strcmp(how, "fpe") == 0) zero = 100 / zero;
  std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  tvg::SignalHub signals;
  tvg::PosixTerminal terminal(tvg::terminal_setup_from_environment(0, 1));
  tvg::TerminalKeys keys(terminal, signals,
                         [&terminal](const tvg::TerminalReply& reply) { terminal.take_reply(reply); });
  keys.read_key();
  terminal.write("crashing\r\n");
  const std::string how = argv[1];
  if (how == "signal" && argc == 3) {
    std::thread worker = tvg::start_worker_thread([] {
      for (;;) pause();
    });
    worker.detach();
    kill(getpid(), static_cast<int>(std::strtol(argv[2], nullptr, 10)));
    for (;;) pause();
  }
  if (how.starts_with("worker-")) {
    std::thread worker = tvg::start_worker_thread([how] { crash(how.c_str() + 7); });
    worker.join();
    return 66;
  }
  if (how == "segv" || how == "fpe" || how == "abort") crash(how.c_str());
  return 65;
}
