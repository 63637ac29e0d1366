// What the console writes to: the screen operations of the application
// flow, of the line input and of the error reports. Each way of showing them
// is a whole implementation, chosen once where the host is built:
// ConsoleScreen (console_screen.hpp) keeps the cells and draws them on the
// terminal; DumbTerminalScreen (dumb_terminal_screen.hpp) writes text alone
// to a terminal that cannot place its cursor; StreamScreen
// (stream_screen.hpp) writes raw bytes into standard output when it is not
// the console.
#pragma once

#include <cstdint>
#include <string_view>

namespace tvg {

enum class CursorShape : std::uint8_t { hidden, underline, half_block };

class Screen {
 public:
  virtual ~Screen() = default;

  // Operations for the application flow; each leaves its output shown.
  // print_text and print_line apply the fit rule (fit_rule.hpp) first.
  virtual void clear_screen() = 0;
  virtual void print_text(std::string_view text) = 0;
  virtual void print_line(std::string_view text) = 0;
  // Waits while a tune plays, then sounds the bell.
  virtual void beep() = 0;

  // Lower-level operations (line input, error reports). What they do may be
  // held back until present(), which shows everything done since the last one.
  virtual void put_char(std::uint8_t byte) = 0;   // the control bytes act
  virtual void put_glyph(std::uint8_t byte) = 0;  // every byte is its glyph
  virtual void put_text(std::string_view text) = 0;
  virtual void new_line() = 0;
  virtual void cursor_back() = 0;
  virtual void set_cursor_shape(CursorShape shape) = 0;
  virtual void present() = 0;

  // Ctrl-T during line input; the next clear_screen shows the flag.
  virtual void toggle_key_number_flag() = 0;
  // True when the last column of a row was just written and the cursor waits
  // to wrap: the line editor then moves it visibly to the next row.
  virtual bool cursor_in_pending_wrap() const = 0;

  // A resize: the terminal is `terminal_rows` x `terminal_columns` now, or
  // was taken back after a stop and shows whatever the shell left. What the
  // screen shows there is drawn again. The loop that read the resize
  // (Key::Kind::resize) hands it to the screen it draws on.
  virtual void resize(int terminal_rows, int terminal_columns) = 0;
};

}  // namespace tvg
