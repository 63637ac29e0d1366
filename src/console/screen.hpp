// The text console's output half: geometry, text window, cursor with its
// pending wrap, the control bytes, the fit rule, clearing and the beep.
// The model is plain data; after each screen operation the renderer turns
// what changed into terminal bytes and hands them to the TerminalSink in one
// write. In console stream mode bytes go to the StreamSink instead.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "console/ports.hpp"

namespace tvg {

enum class CursorShape : std::uint8_t { hidden, underline, half_block };

struct Geometry {
  int width = 80;
  int height = 25;
};

struct ScreenOptions {
  Geometry geometry;          // the console's size, read once at start (capped at 80x25)
  bool stream_mode = false;   // standard output is not the console
  bool utf8 = true;           // glyphs as UTF-8; false: raw CP437 bytes (CP437 locale)
  bool cursor_shapes = true;  // DECSCUSR understood (false on the Linux console)
  // The terminal's own size when it differs from `geometry` (0: the same);
  // erasing is then kept inside the console's area.
  int terminal_rows = 0;
  int terminal_columns = 0;
  bool erase_fills_background = true;  // false: blank cells are written as spaces (no bce)
};

class Screen {
 public:
  // `terminal` may be null only in stream mode when there is no terminal for
  // the echo. `stream` is used only in stream mode.
  Screen(ScreenOptions options, TerminalSink* terminal, StreamSink* stream, MusicGate& music);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Operations for the application flow; each leaves its output on the screen.
  void clear_screen();
  void print_text(std::string_view text);
  void print_line(std::string_view text);
  void beep();

  // Lower-level operations (line input, error reports). They change the model
  // only; call present() to put the changes on the terminal.
  void put_char(std::uint8_t byte);
  void put_glyph(std::uint8_t byte);
  void put_text(std::string_view text);
  void new_line();
  void cursor_back();
  void set_cursor_shape(CursorShape shape);

  // Sends everything changed since the last present, in one write.
  void present();
  // Draws the whole model again, clipped to the terminal's present size
  // (after a resize, or when the terminal is taken back after a stop).
  void redraw(int terminal_rows, int terminal_columns);

  // During line input with standard output redirected but standard input the
  // console, the echo goes to the screen although the mode is stream mode.
  // `true` routes put_char/put_glyph/new_line/cursor_back to the screen model.
  void set_echo_to_screen(bool on);

  void toggle_key_number_flag();
  bool key_number_flag() const;

  // The model, for the line editor's bookkeeping and for tests.
  const Geometry& geometry() const;
  bool stream_mode() const;
  int row() const;     // 1..H
  int column() const;  // 1..W+1 (W+1 is the pending wrap); the stream column in stream mode
  std::uint8_t cell(int row, int column) const;  // CP437 byte at a cell, 1-based
  CursorShape cursor_shape() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tvg
