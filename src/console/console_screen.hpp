// The console screen: the screen model of the text console (geometry, text
// window, cursor with its pending wrap, the control bytes, the key-number
// row), drawn on the terminal. After each screen operation the renderer turns
// what changed into terminal bytes, handed to the TerminalSink in one write
// with the row where the shell's prompt would start.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/geometry.hpp"
#include "console/ports.hpp"
#include "console/render.hpp"
#include "console/screen.hpp"

namespace tvg {

namespace test {
class ConsoleScreenProbe;
}

struct ScreenOptions {
  Geometry geometry;  // the console's size (console_geometry)
  // The encoding, what the terminal can do, and its own size when it
  // differs from `geometry` (0: the same): nothing outside the console's
  // area is then changed.
  RenderOptions render{};
};

class ConsoleScreen final : public Screen {
 public:
  // `terminal` may be null: the model is kept and nothing is shown (the
  // echo's screen when standard output is redirected and no terminal opens).
  // The terminal is left as it was until the model first shows something.
  ConsoleScreen(const ScreenOptions& options, TerminalSink* terminal, MusicGate& music);
  ConsoleScreen(const ConsoleScreen&) = delete;
  ConsoleScreen& operator=(const ConsoleScreen&) = delete;

  void clear_screen() override;
  void print_text(std::string_view text) override { print(text, false); }
  void print_line(std::string_view text) override { print(text, true); }
  void beep() override;

  void put_char(std::uint8_t byte) override;
  void put_glyph(std::uint8_t byte) override;
  void put_text(std::string_view text) override;
  void new_line() override;
  void cursor_back() override;
  void set_cursor_shape(CursorShape shape) override { frame_.cursor_shape = shape; }
  // Sends everything changed since the last present, in one write.
  void present() override;

  void toggle_key_number_flag() override { key_numbers_ = !key_numbers_; }
  bool cursor_in_pending_wrap() const override { return frame_.cursor_column == width() + 1; }

  // Draws the model again on the terminal at its size: all of it, or where
  // the terminal is smaller, the window onto it that holds the cursor, from
  // the cursor's row upwards. The window then follows the cursor.
  void resize(int terminal_rows, int terminal_columns) override;

 private:
  // The tests' look at the model.
  friend class test::ConsoleScreenProbe;

  int width() const { return frame_.geometry.width; }
  int height() const { return frame_.geometry.height; }
  int visible_column() const;  // the cursor's column, the pending wrap shown on the last
  // The terminal row on which the shell's prompt is to start when the run
  // ends: the one below the lowest row shown with anything drawn (the
  // terminal's rows + 1 when that is its last); 0 when the cursor already
  // stands at its start, or nothing was drawn.
  int shell_row() const;
  void blank_rows(int first, int last);
  void scroll_window();
  void print(std::string_view text, bool end_line);

  TerminalSink* terminal_;
  MusicGate& music_;
  Frame frame_;
  RenderOptions render_options_;
  TerminalView view_;  // what the terminal shows now
  ViewWindow window_;  // what the terminal shows of the console
  int scrolled_ = 0;   // text-window scrolls since the last present
  bool key_numbers_ = false;
  bool drawn_ = false;  // the model has anything to show
};

}  // namespace tvg
