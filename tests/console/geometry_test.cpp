// The console's geometry from the terminal's size: capped at 80x25, the
// terminal's own size below that, 80x25 with no terminal to ask.
#include "console/geometry.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace tvg {
namespace {

struct GeometryCase {
  const char* name;
  std::optional<Geometry> terminal;
  Geometry console;
};

TEST(ConsoleGeometry, TerminalSizeCappedAtTheStandardConsole) {
  const GeometryCase cases[] = {
      {"standard console", Geometry{80, 25}, Geometry{80, 25}},
      {"larger terminal", Geometry{132, 43}, Geometry{80, 25}},
      {"one column and row more", Geometry{81, 26}, Geometry{80, 25}},
      {"wider, fewer rows", Geometry{100, 24}, Geometry{80, 24}},
      {"narrower, more rows", Geometry{79, 30}, Geometry{79, 25}},
      {"small terminal", Geometry{40, 10}, Geometry{40, 10}},
      {"size not told", Geometry{0, 0}, Geometry{80, 25}},
      {"one row: a text window stays", Geometry{80, 1}, Geometry{80, 2}},
      {"no terminal", std::nullopt, Geometry{80, 25}},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Geometry g = console_geometry(c.terminal);
    EXPECT_EQ(g.width, c.console.width);
    EXPECT_EQ(g.height, c.console.height);
  }
}

}  // namespace
}  // namespace tvg
