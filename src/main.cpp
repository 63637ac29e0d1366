// Reads the command line, builds the real host (terminal or standard streams,
// keys, signals, sound, files), runs the program through its start-up and end
// sequence, gives the terminal back, and returns the exit status.
#include <unistd.h>
#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/flow.hpp"
#include "console/console_screen.hpp"
#include "console/dumb_terminal_screen.hpp"
#include "console/geometry.hpp"
#include "console/line_input.hpp"
#include "console/stream_screen.hpp"
#include "export/export_files.hpp"
#include "files/channels.hpp"
#include "platform/files/export_host.hpp"
#include "platform/files/posix_file_system.hpp"
#include "platform/host/session_facts.hpp"
#include "platform/host/signals.hpp"
#include "platform/host/std_streams.hpp"
#include "platform/host/write_all.hpp"
#include "platform/sound/audio_output.hpp"
#include "platform/terminal/keyboard.hpp"
#include "platform/terminal/terminal.hpp"
#include "platform/terminal/tune_waits.hpp"
#include "runtime/command_line.hpp"
#include "runtime/host_choice.hpp"
#include "runtime/program.hpp"
#include "runtime/remote_session.hpp"
#include "tune/tune_player.hpp"

namespace {

using namespace tvg;

constexpr int kStartupFailure = 1;

// A start-up failure's report: no module name, no location, no key wait.
int startup_failure(std::string_view text) {
  std::string report = "\r\n";
  report.append(text).append("\r\n");
  StdoutStream(STDOUT_FILENO).write(report);
  return kStartupFailure;
}

int run(const SoundChoice& sound, IdleLimit idle_limit) {
  const ConsoleFlags flags = detect_console();
  SignalHub signals;

  HostFacts facts{.input_is_console = flags.input_is_console, .output_is_console = flags.output_is_console};
  int controlling_fd = -1;
  if (wants_controlling_terminal(facts)) {
    controlling_fd = open_controlling_terminal();
    facts.controlling_terminal_found = controlling_fd >= 0;
  }
  const ScreenTerminal shown_on = screen_terminal(facts);
  const int screen_fd = shown_on == ScreenTerminal::standard_output        ? STDOUT_FILENO
                        : shown_on == ScreenTerminal::controlling_terminal ? controlling_fd
                                                                           : -1;
  const int key_fd = flags.input_is_console ? STDIN_FILENO : -1;

  std::unique_ptr<PosixTerminal> terminal;
  if (screen_fd >= 0 || key_fd >= 0) {
    terminal = std::make_unique<PosixTerminal>(
        terminal_setup_from_environment(key_fd, screen_fd >= 0 ? screen_fd : key_fd));
    facts.terminal_places_cursor = terminal->capabilities().addresses_cursor;
  }
  const HostChoice host = choose_host(facts);

  ScreenOptions options;
  std::optional<Geometry> terminal_size;
  if (host.screen != ScreenKind::hidden) {
    const TerminalSize size = terminal->size();
    terminal_size = Geometry{size.columns, size.rows};
    options.render.terminal_rows = size.rows;
    options.render.terminal_columns = size.columns;
    options.render.encoding = terminal->encoding();
    options.render.terminal = terminal->capabilities();
  }
  options.geometry = console_geometry(terminal_size);

  // The terminal keeps the answers to its queries that come among the keys.
  std::unique_ptr<KeySource> keys;
  TerminalKeys* terminal_keys = nullptr;
  if (host.keys_from_terminal) {
    auto owned = std::make_unique<TerminalKeys>(
        *terminal, signals, [&terminal](const TerminalReply& reply) { terminal->take_reply(reply); },
        idle_limit);
    terminal_keys = owned.get();
    keys = std::move(owned);
  } else {
    keys = std::make_unique<StreamKeys>(STDIN_FILENO, signals, idle_limit);
  }
  // While a tune plays, what is typed is taken in as it comes: the
  // terminal's answers and the suspend key act at once.
  std::optional<TuneWaits> tune_waits;
  if (terminal_keys) tune_waits.emplace(signals, *terminal_keys);
  WaitPort* const waits = tune_waits ? static_cast<WaitPort*>(&*tune_waits) : &signals;

  TunePlayer tune(*waits, [&sound](NoteQueue& queue) { return open_tone_output(queue, sound); });
  StdoutStream stream(STDOUT_FILENO);
  // The console's cells, shown on the screen terminal when it places its
  // cursor; else kept for the echo alone.
  ConsoleScreen console_screen(options, host.screen == ScreenKind::cells ? terminal.get() : nullptr, tune);
  std::optional<DumbTerminalScreen> dumb_screen;
  if (host.screen == ScreenKind::text)
    dumb_screen.emplace(*terminal, tune, terminal->encoding(), terminal->size().columns);
  Screen* const terminal_screen = dumb_screen ? static_cast<Screen*>(&*dumb_screen) : &console_screen;
  std::optional<StreamScreen> stream_screen;
  if (host.output_to_stream) stream_screen.emplace(stream, tune);
  // What the program writes goes to standard output: the console, or the
  // stream. Typed lines are echoed on the console's screen whenever either
  // end is the console.
  Screen* const output = stream_screen ? static_cast<Screen*>(&*stream_screen) : terminal_screen;
  Screen& screen = *output;
  Screen* const echo = host.echo ? terminal_screen : nullptr;

  PosixFileSystem file_system(signals);  // a termination signal ends a wait for the lock
  FileChannels files(file_system);
  LineInput input(screen, echo, *keys, /*redirected=*/!flags.input_is_console);

  Program program(EndServices{screen, *keys, flags, [&files] { files.close_all_files(); },
                              [&tune] { tune.stop_music(); },
                              [terminal_keys](std::chrono::milliseconds pause) {
                                if (terminal_keys) terminal_keys->pause_for(pause);
                              }});

  tune.init_music();
  Flow flow(screen, input, files, tune, default_flow_settings());
  const int status = program.run([&flow](StatementSite& site) { flow.run(site); });
  // The terminal's answers may still wait unread among the typed bytes: the
  // cursor shape found is given back with the rest.
  keys->discard_keys();
  if (terminal) terminal->restore();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // --help, --version and a wrong command line are answered before anything
  // is opened: no terminal set up, no tune, no file.
  const CommandLine command =
      parse_command_line(std::vector<std::string_view>(argv + std::min(argc, 1), argv + argc));
  if (command.action != CommandLine::Action::run && command.action != CommandLine::Action::export_files) {
    const CommandLineReply reply = reply_to(command);
    write_all(STDOUT_FILENO, reply.out);
    write_all(STDERR_FILENO, reply.err);
    return reply.status;
  }
  if (!ensure_standard_descriptors()) return startup_failure("Error during run-time initialization");
  if (command.action == CommandLine::Action::export_files) {
    // Reads answer files and writes data: no terminal, no tune, nothing written to a file.
    PosixAnswerFiles files;
    DescriptorOutput out(STDOUT_FILENO);
    DescriptorOutput err(STDERR_FILENO);
    return export_files(command.export_format, command.export_files, files, out, err);
  }
  // Decided before the tone output opens: a remote applicant's tune is not
  // played on the host.
  const SoundChoice sound = sound_for_session(command.sound, read_session_facts());
  try {
    return run(sound, command.idle_limit);
  } catch (const std::bad_alloc&) {
    return startup_failure("Out of memory");
  } catch (const std::exception&) {
    return startup_failure("Error during run-time initialization");
  }
}
