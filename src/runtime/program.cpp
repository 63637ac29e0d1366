// The top of the program: what ends the flow, the one-line error report, the
// break's "*Break*", the idle limit's line, the key wait and the end
// sequence with its exit status; the terminal is restored after it returns.
#include "runtime/program.hpp"

#include <new>
#include <string>

#include "base/idle_timeout.hpp"

namespace tvg {

void end_program() { throw ProgramEnd{ProgramEnd::Kind::normal}; }

Program::Program(EndServices services) : services_(std::move(services)) {}

int Program::run(const std::function<void(StatementSite&)>& flow) {
  StatementSite site;
  try {
    try {
      flow(site);
      return end_sequence(Ending::normal, 0, site);
    } catch (const std::bad_alloc&) {
      throw RuntimeError{kOutOfMemory};
    }
  } catch (const ProgramEnd& end) {
    if (end.kind == ProgramEnd::Kind::normal) return end_sequence(Ending::normal, 0, site);
    services_.keys.discard_keys();
    services_.screen.put_text("*Break*");
    services_.screen.present();
    return end_sequence(Ending::break_key, 0, site);
  } catch (const RuntimeError& error) {
    write_report(error.number, site.current);
    return end_sequence(Ending::error, error.number, site);
  } catch (const TerminationSignal& signal) {
    return end_sequence(Ending::terminated, 128 + signal.signo, site);
  } catch (const IdleTimeout&) {
    write_idle_end();
    return end_sequence(Ending::terminated, kIdleTimeoutStatus, site);
  }
}

void Program::write_idle_end() {
  write_line_end();
  services_.screen.put_text(kIdleEndText);
  write_line_end();
  services_.screen.present();
}

void Program::write_line_end() {
  // On the console a carriage return is one line end; in stream mode it goes
  // out as the pair 0D 0A.
  services_.screen.put_char(0x0D);
}

void Program::write_report(int number, Site site) {
  Screen& screen = services_.screen;
  write_line_end();
  screen.put_text(error_message(number));
  screen.put_text(" in ");
  screen.put_text("module ");
  screen.put_text("TVG     ");
  screen.put_text(" at address ");
  screen.put_text(format_address(address_of(site)));
  write_line_end();
  screen.present();
}

void Program::key_wait() {
  Screen& screen = services_.screen;
  write_line_end();
  screen.put_text("Hit any key to return to system");
  screen.present();
  services_.pause(kKeyWaitPause);
  services_.keys.discard_keys();
  // Any key ends the wait; a resize is none, it goes to the screen.
  for (Key key = services_.keys.read_key(); key.kind == Key::Kind::resize; key = services_.keys.read_key()) {
    screen.resize(key.rows, key.columns);
  }
  write_line_end();
  screen.present();
}

int Program::end_sequence(Ending ending, int status, const StatementSite& site) {
  const bool terminated = ending == Ending::terminated;
  bool key_wait_due = ending == Ending::break_key || ending == Ending::error;
  for (;;) {
    try {
      services_.close_all_files();
      services_.stop_music();
      if (key_wait_due && !terminated && services_.flags.input_is_console &&
          services_.flags.output_is_console) {
        key_wait();
      }
      return status;
    } catch (const RuntimeError& error) {
      // A channel that fails is released before the error is raised, so the
      // sequence comes to its end when it starts again.
      write_report(error.number, site.current);
      if (!terminated) status = error.number;
      key_wait_due = true;
    } catch (const std::bad_alloc&) {
      write_report(kOutOfMemory, site.current);
      if (!terminated) status = kOutOfMemory;
      key_wait_due = true;
    } catch (const TerminationSignal& signal) {
      // Only the key wait waits; the files are closed by then.
      services_.stop_music();
      return 128 + signal.signo;
    } catch (const IdleTimeout&) {
      services_.stop_music();
      write_idle_end();
      return kIdleTimeoutStatus;
    }
  }
}

}  // namespace tvg
