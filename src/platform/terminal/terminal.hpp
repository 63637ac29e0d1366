// The POSIX terminal beneath the console: raw mode and its restoration, the
// size, the encoding, what the terminal can do (its terminfo profile), the
// cursor shape found at start, and the byte sink the screens write to.
#pragma once

#include <termios.h>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_decoder.hpp"
#include "console/ports.hpp"
#include "console/terminal_capabilities.hpp"
#include "platform/terminal/locale_codeset.hpp"
#include "platform/terminal/terminal_profile.hpp"

namespace tvg {

struct TerminalSetup {
  int input_fd = -1;      // the keyboard; -1 when keys come from redirected standard input
  int output_fd = -1;     // where the screen is drawn
  std::string term;       // the TERM value; empty when unset
  std::string codeset;    // the locale's code set (nl_langinfo(CODESET))
  bool no_color = false;  // NO_COLOR set and not empty: the terminal's own colours
  bool in_xterm = false;  // XTERM_VERSION set: xterm itself, which sets it
};

// TERM, NO_COLOR, XTERM_VERSION and the code set of the user's locale (this
// sets LC_CTYPE from the environment).
TerminalSetup terminal_setup_from_environment(int input_fd, int output_fd);

struct TerminalSize {
  int rows = 25;
  int columns = 80;
};

class PosixTerminal final : public TerminalSink {
 public:
  // Reads the terminal's profile, saves the attributes, arms the signal
  // handlers' restore record, sets raw mode, sends the start bytes and, on
  // a terminal that we read keys from and that can tell, asks for the
  // cursor's colour and shape (our colour is set only on the answer). Throws std::system_error when the
  // descriptor is no terminal or its attributes cannot be set.
  explicit PosixTerminal(TerminalSetup setup);
  ~PosixTerminal() override;  // restore()
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  // Writes everything, through a full buffer; errors are ignored (a
  // terminal that went away takes nothing). Where the shell's prompt is to
  // start at the end follows: the screen's `shell_row`, or on a terminal
  // that cannot place its cursor, the text (a line left open is ended).
  void write(std::string_view bytes) override;
  void write_with_shell_row(std::string_view bytes, int shell_row) override;

  TerminalSize size() const { return size_; }  // as read at start, or by read_size()
  TerminalSize read_size();                    // asks the terminal again (after SIGWINCH)
  // The locale codeset's encoding, chosen at start: what the screens write
  // and the keys are read in.
  const TerminalEncoding& encoding() const { return encoding_; }
  // How the key decoder reads this terminal: its encoding, its key codes,
  // and the answers still awaited.
  KeyDecoderOptions key_decoder_options() const;
  // What the console's screens may use; addresses_cursor false: a dumb
  // terminal, shown as text.
  const TerminalCapabilities& capabilities() const { return profile_.capabilities; }
  int input_fd() const { return setup_.input_fd; }
  // The terminal's suspend character (VSUSP) as found at start: typed, it
  // stops the program as the terminal's own key would. None where the
  // terminal had it disabled, where no keys are read, and never the break
  // key (03).
  std::optional<char> suspend_character() const { return suspend_; }

  // An answer to the queries sent at start, as the key decoder found it
  // among the typed bytes: the cursor's shape or colour to give back at the
  // end, while stopped and on a fatal signal; that answer is awaited no
  // more. The colour's answer sets ours at once.
  void take_reply(const TerminalReply& reply);

  // Gives the terminal back as found: the restore bytes, the cursor at the
  // start of the shell's line, then the saved attributes (TCSAFLUSH:
  // type-ahead does not reach the shell). The screen's contents stay in
  // view. Only the first call acts. Answers still unread in the input are
  // the key source's to take before (discard_keys).
  void restore();

 private:
  void update_restore_bytes();
  void set_shell_line(std::string line);

  TerminalSetup setup_;
  int termios_fd_ = -1;
  termios found_{};
  termios raw_{};
  TerminalSize size_;
  TerminalEncoding encoding_;
  TerminalProfile profile_;
  bool awaiting_shape_ = false;
  std::optional<int> start_shape_;
  bool awaiting_colour_ = false;
  std::optional<std::string> start_colour_;  // engaged once ours is set
  std::optional<char> suspend_;
  std::string shell_line_;  // the bytes after the restore bytes that start the shell's line
  bool restored_ = false;
};

}  // namespace tvg
