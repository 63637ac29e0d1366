// The terminal renderer: turns the screen model's frame into the bytes that
// make the terminal show it, given what the terminal shows already. Pure: it
// does no I/O; the screen hands the bytes to the terminal in one write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/geometry.hpp"
#include "console/screen.hpp"
#include "console/terminal_capabilities.hpp"
#include "console/terminal_encoding.hpp"

namespace tvg {

// One state of the screen model: every cell's CP437 byte (attribute 07
// throughout) and the cursor.
struct Frame {
  Geometry geometry;
  std::vector<std::uint8_t> cells;  // row-major, width * height, blank = 20
  int cursor_row = 1;               // 1..H
  int cursor_column = 1;            // 1..W+1; W+1 (pending wrap) shows on column W
  CursorShape cursor_shape = CursorShape::hidden;

  explicit Frame(Geometry size);
  std::uint8_t at(int row, int column) const { return cells[cell_index(row, column)]; }
  std::uint8_t& at(int row, int column) { return cells[cell_index(row, column)]; }

 private:
  std::size_t cell_index(int row, int column) const {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(geometry.width) +
           static_cast<std::size_t>(column - 1);
  }
};

struct RenderOptions {
  // The bytes of each glyph, as the locale gives them.
  TerminalEncoding encoding = TerminalEncoding::utf8();
  TerminalCapabilities terminal;  // what the terminal can do
  int terminal_rows = 0;          // the terminal's present size; 0: the frame's
  int terminal_columns = 0;
};

// What the terminal shows, as far as the renderer knows. A default-constructed
// view is unknown: the next render sets the attribute, blanks the frame's area
// and paints all of it.
struct TerminalView {
  static constexpr std::uint16_t kUnknownCell = 0x100;
  enum class Visibility : std::uint8_t { unknown, hidden, visible };

  bool known = false;
  std::vector<std::uint16_t> cells;  // shown byte per cell (00 kept as 20), or kUnknownCell
  int cursor_row = 0;                // 0: position unknown (e.g. after the last column was written)
  int cursor_column = 0;
  Visibility visibility = Visibility::unknown;
  CursorShape style = CursorShape::hidden;  // the visible shape last set; hidden: unknown
};

// The part of the console that a terminal smaller than it shows: `rows` by
// `columns` cells from console row `top`, column `left`. Where the terminal
// is at least as large, the whole console from 1,1.
struct ViewWindow {
  int top = 1;
  int left = 1;
  int rows = 0;
  int columns = 0;
  friend bool operator==(const ViewWindow&, const ViewWindow&) = default;
};

// The window for a terminal of `terminal_rows` by `terminal_columns` (0:
// the console's size) with the visible cursor at console row `row`, column
// `column` (1..W): the rows from the cursor's row upwards as far as they
// fit, and the columns with the cursor in their middle, as far as the
// console reaches.
ViewWindow window_at_cursor(Geometry console, int terminal_rows, int terminal_columns, int row, int column);
// The window after the cursor has moved: `current` while it holds the
// cursor (and has the terminal's size), else moved just far enough to hold
// it again: a row at a time, or half its width sideways.
ViewWindow follow_cursor(const ViewWindow& current, Geometry console, int terminal_rows, int terminal_columns,
                         int row, int column);
// The window's cells and cursor as a frame of its own size.
Frame window_of(const Frame& frame, const ViewWindow& window);

// Bytes that take the terminal from `view` to `next`; `view` is updated to
// what the terminal shows after them. `scrolled_rows` is how often the text
// window (rows 1..H-1) scrolled since the view was taken, so the renderer may
// scroll the terminal instead of repainting. Returns "" when nothing changed.
std::string render(TerminalView& view, const Frame& next, int scrolled_rows, const RenderOptions& options);

// The bytes that show one CP437 byte as its glyph: never a control byte.
inline void append_glyph(std::string& out, std::uint8_t byte, const GlyphTable& glyphs) {
  out += glyphs[byte];
}

}  // namespace tvg
