// The console's geometry: W columns by H rows, and the rule that gives it
// from the terminal's size, read once at start.
#pragma once

#include <cstddef>
#include <optional>

namespace tvg {

struct Geometry {
  int width = 80;
  int height = 25;
};

// The standard console, for which every text of the program is laid out.
inline constexpr Geometry kStandardConsole{80, 25};

// Tab stops, and the key numbers of the last row, every this many columns.
inline constexpr int kTabStop = 8;

// The first tab stop after the 0-based `column`: where a tab from it goes.
constexpr std::size_t next_tab_stop(std::size_t column) {
  constexpr auto stop = static_cast<std::size_t>(kTabStop);
  return (column / stop + 1) * stop;
}

// The console's size for a terminal of `terminal_size` (nullopt: there is no
// terminal to ask): the terminal's own size, capped at the standard console,
// so a larger terminal shows the 80x25 console in its top-left cells.
Geometry console_geometry(std::optional<Geometry> terminal_size);

// A size the screen model can hold: a terminal that reported 0 is taken as
// the standard console, and a text window needs a row above the last row.
Geometry usable_geometry(Geometry size);

}  // namespace tvg
