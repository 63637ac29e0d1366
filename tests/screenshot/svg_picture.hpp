// A terminal's screen as an SVG picture: a black page of cells, each
// non-blank cell's glyph drawn at its own place in a monospace font, in its
// colour of the 16-colour text palette, and the cursor where it is shown.
// Pure: the screenshot tool reads the cells from the test terminal.
#pragma once

#include <string>
#include <vector>

namespace tvg::test {

struct PictureCell {
  char32_t glyph = U' ';
  int fg = -1;  // palette index 0 to 15; -1: the default (light grey)
  int bg = -1;  // palette index 0 to 15; -1: the default (black)
};

struct Picture {
  int rows = 0;
  int cols = 0;
  std::vector<PictureCell> cells;  // row by row
  bool cursor_visible = false;
  bool cursor_block = false;  // else an underline
  int cursor_row = 1;         // 1-based
  int cursor_col = 1;
};

std::string svg_of(const Picture& picture);

}  // namespace tvg::test
