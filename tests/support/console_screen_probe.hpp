// What the tests, the benchmarks and the fuzzers see inside a console screen:
// its model (cells, cursor, key-number flag, the window the terminal shows),
// read in place, so that a look always shows the model as it is now.
#pragma once

#include <cstdint>

#include "console/console_screen.hpp"
#include "console/geometry.hpp"
#include "console/render.hpp"
#include "console/screen.hpp"

namespace tvg::test {

class ConsoleScreenProbe {
 public:
  explicit ConsoleScreenProbe(const ConsoleScreen& screen) : screen_(screen) {}

  bool key_number_flag() const { return screen_.key_numbers_; }
  const Geometry& geometry() const { return screen_.frame_.geometry; }
  int row() const { return screen_.frame_.cursor_row; }        // 1..H
  int column() const { return screen_.frame_.cursor_column; }  // 1..W+1 (W+1 is the pending wrap)
  // The CP437 byte at a cell, 1-based; a blank outside the console.
  std::uint8_t cell(int row, int column) const {
    const Geometry& g = geometry();
    if (row < 1 || row > g.height || column < 1 || column > g.width) return 0x20;
    return screen_.frame_.at(row, column);
  }
  CursorShape cursor_shape() const { return screen_.frame_.cursor_shape; }
  ViewWindow view_window() const { return screen_.window_; }  // what the terminal shows of the console

 private:
  const ConsoleScreen& screen_;
};

inline ConsoleScreenProbe model_of(const ConsoleScreen& screen) { return ConsoleScreenProbe(screen); }

}  // namespace tvg::test
