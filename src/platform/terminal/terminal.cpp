// PosixTerminal: the termios found at start and the raw ones, the size, the
// encoding (chosen by locale_codeset.cpp), the cursor-shape and -colour
// queries and their answers (our cursor colour set on the answer), the
// suspend character and the shell's line at the end, as the screen's writes
// tell it. The profile is terminal_profile.cpp's; the answers come from the
// key decoder, through main while keys are read; signal handlers use the
// record armed here (terminal_restore).
#include "platform/terminal/terminal.hpp"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <system_error>

#include "platform/host/terminal_restore.hpp"
#include "platform/host/write_all.hpp"

namespace tvg {

namespace {

// Raw mode: every byte as it comes, nothing echoed, no output processing.
// Without a keyboard to read (standard input redirected) the terminal keeps
// ISIG, so Ctrl-C still reaches the program as SIGINT.
termios raw_attributes(termios t, bool keyboard) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  if (keyboard) t.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

// The suspend character, where the terminal has one and it is not the
// break key.
std::optional<char> suspend_character_of(const termios& found) {
  const cc_t c = found.c_cc[VSUSP];
  if (c == _POSIX_VDISABLE || c == 0x03) return std::nullopt;
  return static_cast<char>(c);
}

TerminalSize size_of(int fd) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return {};
  return {ws.ws_row, ws.ws_col};
}

}  // namespace

TerminalSetup terminal_setup_from_environment(int input_fd, int output_fd) {
  TerminalSetup setup;
  setup.input_fd = input_fd;
  setup.output_fd = output_fd;
  // NOLINTBEGIN(concurrency-mt-unsafe): called once at start-up, before any thread exists
  if (const char* term = std::getenv("TERM")) setup.term = term;
  const char* no_color = std::getenv("NO_COLOR");
  setup.no_color = no_color != nullptr && *no_color != '\0';
  setup.in_xterm = std::getenv("XTERM_VERSION") != nullptr;
  // An unknown locale leaves "C", whose codeset (ASCII) is then what we report.
  (void)std::setlocale(LC_CTYPE, "");
  if (const char* codeset = nl_langinfo(CODESET)) setup.codeset = codeset;
  // NOLINTEND(concurrency-mt-unsafe)
  return setup;
}

PosixTerminal::PosixTerminal(TerminalSetup setup)
    : setup_(std::move(setup)), encoding_(encoding_for_codeset(setup_.codeset)) {
  termios_fd_ = setup_.input_fd >= 0 ? setup_.input_fd : setup_.output_fd;
  if (tcgetattr(termios_fd_, &found_) != 0)
    throw std::system_error(errno, std::generic_category(), "tcgetattr");
  profile_ = terminal_profile(setup_.term, setup_.no_color, setup_.in_xterm);
  raw_ = raw_attributes(found_, setup_.input_fd >= 0);
  terminal_restore::arm(termios_fd_, setup_.output_fd, found_, raw_, restore_bytes(profile_, std::nullopt),
                        start_bytes(profile_, false));
  if (tcsetattr(termios_fd_, TCSAFLUSH, &raw_) != 0) {
    const int error = errno;
    terminal_restore::disarm();
    throw std::system_error(error, std::generic_category(), "tcsetattr");
  }
  size_ = size_of(setup_.output_fd);
  // With ISIG cleared the terminal no longer stops us itself.
  if (setup_.input_fd >= 0) suspend_ = suspend_character_of(found_);
  // The queries only once echo is off, or the answers would show on the screen.
  awaiting_shape_ = setup_.input_fd >= 0 && profile_.asks_cursor_style;
  awaiting_colour_ = setup_.input_fd >= 0 && profile_.asks_cursor_colour;
  write_all(setup_.output_fd, opening_bytes(profile_, awaiting_shape_, awaiting_colour_));
}

PosixTerminal::~PosixTerminal() { restore(); }

void PosixTerminal::write(std::string_view bytes) {
  write_all(setup_.output_fd, bytes);
  if (profile_.capabilities.addresses_cursor) return;
  const std::size_t last = bytes.find_last_not_of('\a');  // a bell moves nothing
  if (last != std::string_view::npos) set_shell_line(bytes[last] == '\n' ? "" : "\r\n");
}

void PosixTerminal::write_with_shell_row(std::string_view bytes, int shell_row) {
  write_all(setup_.output_fd, bytes);
  set_shell_line(shell_line_bytes(shell_row, size_.rows));
}

// The restore record changes only when the shell's line does (a new row, a
// line begun or ended), not with every key.
void PosixTerminal::set_shell_line(std::string line) {
  if (line == shell_line_) return;
  shell_line_ = std::move(line);
  update_restore_bytes();
}

TerminalSize PosixTerminal::read_size() {
  size_ = size_of(setup_.output_fd);
  return size_;
}

KeyDecoderOptions PosixTerminal::key_decoder_options() const {
  return {.encoding = encoding_,
          .linux_console = profile_.linux_console,
          .expect_cursor_style = awaiting_shape_,
          .expect_cursor_colour = awaiting_colour_};
}

void PosixTerminal::update_restore_bytes() {
  if (!restored_)
    terminal_restore::set_bytes(restore_bytes(profile_, start_shape_, start_colour_) + shell_line_,
                                start_bytes(profile_, start_colour_.has_value()));
}

void PosixTerminal::take_reply(const TerminalReply& reply) {
  switch (reply.kind) {
    case TerminalReply::Kind::cursor_shape:
      awaiting_shape_ = false;
      if (reply.cursor_shape < 0 || reply.cursor_shape > 6) return;  // no shape of DECSCUSR's
      start_shape_ = reply.cursor_shape;
      break;
    case TerminalReply::Kind::cursor_colour:
      // Ours is set now that theirs is known, so it can be given back.
      awaiting_colour_ = false;
      if (restored_ || profile_.cursor_colour.empty()) return;
      start_colour_ = reply.cursor_colour;
      write_all(setup_.output_fd, profile_.cursor_colour);
      break;
  }
  update_restore_bytes();
}

void PosixTerminal::restore() {
  if (restored_) return;
  write_all(setup_.output_fd, restore_bytes(profile_, start_shape_, start_colour_) + shell_line_);
  tcsetattr(termios_fd_, TCSAFLUSH, &found_);
  terminal_restore::disarm();
  restored_ = true;
}

}  // namespace tvg
