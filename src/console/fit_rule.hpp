// The fit rule of print_text and print_line, shared by every screen: a text
// that does not fit on the rest of the row starts on the next one.
#pragma once

#include <cstddef>

namespace tvg {

// A text fits only when it is shorter than this, however wide the row.
inline constexpr std::size_t kFitLimit = 256;

// The width the rule takes where there is no right edge (console stream mode
// and the dumb terminal): the standard console's.
inline constexpr int kStreamWidth = 80;

// Whether a text of `length` bytes, printed with the cursor in `column`
// (1-based; width + 1 is the pending wrap, with no cell left) of a row of
// `width` columns, begins with a line end. A text that does not fit while
// the cursor is in column 1 simply starts there.
constexpr bool print_starts_on_next_row(std::size_t length, int column, int width) {
  const bool fits = length < kFitLimit && static_cast<int>(length) <= width - (column - 1);
  return !fits && column != 1;
}

}  // namespace tvg
