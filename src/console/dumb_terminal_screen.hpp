// The console on a terminal that cannot place its cursor (TERM dumb, unset,
// or an entry without cursor addressing): what console stream mode writes,
// texts and CR LF line ends, with no cursor control and no colour, every
// byte as its glyph in the terminal's encoding. The line being typed is
// echoed as it is edited with glyphs, backspace (08) and carriage return
// alone; where it does not fit the terminal's width, one row shows the part
// of it around the cursor, redrawn with carriage return and glyphs only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/ports.hpp"
#include "console/screen.hpp"
#include "console/terminal_encoding.hpp"

namespace tvg {

class DumbTerminalScreen final : public Screen {
 public:
  // `columns`: the terminal's width; 0 when unknown, and the rows are never
  // cut.
  DumbTerminalScreen(TerminalSink& terminal, MusicGate& music, TerminalEncoding encoding, int columns = 0);

  void clear_screen() override;  // writes nothing, as in console stream mode
  void print_text(std::string_view text) override;
  void print_line(std::string_view text) override;
  void beep() override;  // one write of the bell byte

  void put_char(std::uint8_t byte) override;
  void put_glyph(std::uint8_t byte) override;
  void put_text(std::string_view text) override;
  void new_line() override;
  void cursor_back() override;
  void set_cursor_shape(CursorShape shape) override;  // the terminal's cursor stays as it is
  // Sends what changed since the last present, in one write.
  void present() override;

  void toggle_key_number_flag() override;        // there is no key-number row to show it
  bool cursor_in_pending_wrap() const override;  // no right edge: never
  // The terminal's width is taken (its rows do not matter: there is one);
  // the row is shown again.
  void resize(int terminal_rows, int terminal_columns) override;

 private:
  int column() const;  // 1-based, on the row since the last line end

  void write_cell(std::uint8_t byte);
  // What the terminal's physical row is to show: the row from `start_`, or
  // the window of it around the cursor.
  void choose_window();
  std::uint16_t target(std::size_t physical) const;
  std::size_t target_size() const;
  // Appends the bytes that take the terminal's row to the model's row.
  void catch_up();
  void move_shown_cursor_to(std::size_t physical);
  // Writes the row from `start_` whole, wrapping on the terminal as it
  // will; the physical row is then the last one it reached.
  void write_whole();
  void print(std::string_view text, bool end_line);

  TerminalSink& terminal_;
  MusicGate& music_;
  TerminalEncoding encoding_;
  std::size_t columns_;               // 0: no known width
  std::vector<std::uint8_t> row_;     // the row since the last line end, CP437 bytes
  std::size_t column_ = 0;            // the cursor on it, 0-based
  std::size_t start_ = 0;             // where the terminal's physical row begins on it
  std::size_t window_ = 0;            // the first cell shown on the physical row (>= start_)
  bool windowed_ = false;             // the physical row shows a window of a longer row
  std::vector<std::uint16_t> shown_;  // what the physical row shows
  std::size_t shown_column_ = 0;      // where the terminal's cursor is on it
  std::string pending_;               // bytes not yet written
};

}  // namespace tvg
