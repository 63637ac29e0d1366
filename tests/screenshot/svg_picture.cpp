// Writes the picture row by row: a rectangle for each run of cells whose
// background is not black, then one <text> element per run of glyphs of one
// colour, its x list placing every glyph in its own cell (so the columns
// hold whatever the font's widths). The tool that fills the cells is
// menu_screenshot.cpp.
#include "screenshot/svg_picture.hpp"

#include <array>
#include <cstddef>
#include <string_view>

#include "support/pty_session.hpp"

namespace tvg::test {
namespace {

constexpr int kCellWidth = 9;  // the 9 x 16 cell of the VGA text mode
constexpr int kCellHeight = 16;
// From a cell's top to the glyphs' baseline, which leaves 4 of the 16 units for descenders.
constexpr int kBaseline = 12;

// The text mode's 16 colours.
constexpr std::array<std::string_view, 16> kPalette = {
    "#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa", "#00aaaa", "#aaaaaa",
    "#555555", "#ff5555", "#55ff55", "#ffff55", "#5555ff", "#ff55ff", "#55ffff", "#ffffff",
};
constexpr int kDefaultForeground = 7;
// Also the page's fill, so cells of this colour need no rectangle.
constexpr int kDefaultBackground = 0;

// Any index outside 0 to 15, -1 included, takes the fallback, so at() does not throw as long as
// the fallback itself is in range.
std::string_view colour(int index, int fallback) {
  return kPalette.at(static_cast<std::size_t>(index >= 0 && index < 16 ? index : fallback));
}

// Escapes what would be read as markup in element text. Quotes are left alone, so the result is
// not fit for an attribute value.
std::string escaped(char32_t glyph) {
  switch (glyph) {
    case U'&': return "&amp;";
    case U'<': return "&lt;";
    case U'>': return "&gt;";
    default: return to_utf8(std::u32string(1, glyph));
  }
}

}  // namespace

std::string svg_of(const Picture& picture) {
  const int width = picture.cols * kCellWidth;
  const int height = picture.rows * kCellHeight;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
                    " " + std::to_string(height) +
                    "\" font-family=\"'DejaVu Sans Mono', 'Liberation Mono', monospace\" font-size=\"15\">\n";
  svg +=
      "<rect width=\"100%\" height=\"100%\" fill=\"" + std::string(kPalette[kDefaultBackground]) + "\"/>\n";
  // Row and column count from 0 here, unlike the cursor's: with 80 columns, row 1, column 2 is
  // cell 82. at() throws when the picture has fewer cells than rows times columns.
  const auto at = [&picture](int row, int col) -> const PictureCell& {
    return picture.cells.at(static_cast<std::size_t>(row) * static_cast<std::size_t>(picture.cols) +
                            static_cast<std::size_t>(col));
  };
  for (int row = 0; row < picture.rows; ++row) {
    const std::string y = std::to_string(row * kCellHeight);
    for (int col = 0; col < picture.cols;) {
      // Runs compare colours, not indices, so -1 and 0 fall into one run. The row's rectangles are
      // written before its text because SVG paints later elements on top.
      const std::string_view bg = colour(at(row, col).bg, kDefaultBackground);
      int end = col + 1;
      while (end < picture.cols && colour(at(row, end).bg, kDefaultBackground) == bg) ++end;
      if (bg != kPalette[kDefaultBackground]) {
        svg += "<rect x=\"" + std::to_string(col * kCellWidth) + "\" y=\"" + y + "\" width=\"" +
               std::to_string((end - col) * kCellWidth) + "\" height=\"" + std::to_string(kCellHeight) +
               "\" fill=\"" + std::string(bg) + "\"/>\n";
      }
      // The loop has no step of its own. end is at least col + 1, so it always moves on.
      col = end;
    }
    const std::string baseline = std::to_string(row * kCellHeight + kBaseline);
    for (int col = 0; col < picture.cols;) {
      // Blanks are not written: SVG may collapse spaces in text, which would put the x list out of
      // step with the glyphs. "A B" therefore becomes two elements.
      if (at(row, col).glyph == U' ') {
        ++col;
        continue;
      }
      const std::string_view fg = colour(at(row, col).fg, kDefaultForeground);
      std::string xs;
      std::string glyphs;
      // The first cell always passes, since it is not blank and gave fg its colour, so each run
      // holds at least one glyph.
      for (; col < picture.cols && at(row, col).glyph != U' ' &&
             colour(at(row, col).fg, kDefaultForeground) == fg;
           ++col) {
        if (!xs.empty()) xs += ' ';
        // One x for each glyph, so columns 2 and 3 give "18 27". An entity such as &amp; is still
        // one character to the list.
        xs += std::to_string(col * kCellWidth);
        glyphs += escaped(at(row, col).glyph);
      }
      svg += "<text x=\"" + xs + "\" y=\"" + baseline + "\" fill=\"" + std::string(fg) + "\">" + glyphs +
             "</text>\n";
    }
  }
  if (picture.cursor_visible) {
    // The cursor rests on the bottom edge of its cell: in row 1 an underline has y 14 and height
    // 2, a block y 0 and height 16. It is drawn last, so a block hides the glyph beneath it.
    const int thickness = picture.cursor_block ? kCellHeight : 2;
    svg += "<rect x=\"" + std::to_string((picture.cursor_col - 1) * kCellWidth) + "\" y=\"" +
           std::to_string(picture.cursor_row * kCellHeight - thickness) + "\" width=\"" +
           std::to_string(kCellWidth) + "\" height=\"" + std::to_string(thickness) + "\" fill=\"" +
           std::string(kPalette[kDefaultForeground]) + "\"/>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace tvg::test
