// The POSIX terminal beneath the console: raw mode and its restoration, the
// size, the encoding, the cursor shape found at start, and the byte sink the
// screen renderer writes to.
#pragma once

#include <termios.h>
#include <optional>
#include <string>
#include <string_view>

#include "console/ports.hpp"

namespace tvg {

struct TerminalSetup {
  int input_fd = -1;    // the keyboard; -1 when keys come from redirected standard input
  int output_fd = -1;   // where the screen is drawn
  std::string term;     // the TERM value
  std::string codeset;  // the locale's code set (nl_langinfo(CODESET))
};

// TERM and the code set of the user's locale (this sets LC_CTYPE from the
// environment).
TerminalSetup terminal_setup_from_environment(int input_fd, int output_fd);

struct TerminalSize {
  int rows = 25;
  int columns = 80;
};

// The bytes that give the screen state back: scroll region reset (cursor
// kept), autowrap on, default colours, cursor shown with `start_shape` (the
// DECSCUSR value the terminal reported at start) or the terminal's default.
// The Linux console gets its own cursor reset instead of DECSCUSR.
std::string terminal_restore_bytes(bool linux_console, std::optional<int> start_shape);

class PosixTerminal final : public TerminalSink {
 public:
  // Saves the attributes, arms the signal handlers' restore record, sets raw
  // mode and, on an xterm-compatible terminal that we read keys from, asks
  // for the cursor shape. Throws std::system_error when the descriptor is no
  // terminal or its attributes cannot be set.
  explicit PosixTerminal(TerminalSetup setup);
  ~PosixTerminal() override;  // restore()
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  // Writes everything, through interruptions and a full buffer; errors are
  // ignored (a terminal that went away takes nothing).
  void write(std::string_view bytes) override;

  TerminalSize size() const { return size_; }  // as read at start, or by read_size()
  TerminalSize read_size();                    // asks the terminal again (after SIGWINCH)
  bool utf8() const { return utf8_; }
  bool cursor_shapes() const { return !linux_console_; }  // DECSCUSR understood
  bool linux_console() const { return linux_console_; }
  // Erasing fills cells with the current background (terminfo bce).
  bool erase_fills_background() const { return erase_fills_background_; }
  int input_fd() const { return setup_.input_fd; }

  // The cursor-shape answer: still awaited, and taken when the keyboard finds it.
  bool awaiting_cursor_shape() const { return awaiting_shape_; }
  void set_start_cursor_shape(int decscusr);
  std::optional<int> start_cursor_shape() const { return start_shape_; }

  // Gives the terminal back as found: the restore bytes, then the saved
  // attributes (TCSAFLUSH: type-ahead does not reach the shell). The screen's
  // contents stay in view. Only the first call acts.
  void restore();

 private:
  void take_waiting_shape_answer();

  TerminalSetup setup_;
  int termios_fd_ = -1;
  termios found_{};
  termios raw_{};
  TerminalSize size_;
  bool utf8_ = true;
  bool linux_console_ = false;
  bool erase_fills_background_ = true;
  bool awaiting_shape_ = false;
  std::optional<int> start_shape_;
  bool restored_ = false;
};

}  // namespace tvg
