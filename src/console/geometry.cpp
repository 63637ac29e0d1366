// The geometry rule: a pure function of the terminal's size, capped at the
// standard console, and the size a screen model can hold.
#include "console/geometry.hpp"

#include <algorithm>

namespace tvg {

Geometry console_geometry(std::optional<Geometry> terminal_size) {
  if (!terminal_size) return kStandardConsole;
  return usable_geometry({std::min(terminal_size->width, kStandardConsole.width),
                          std::min(terminal_size->height, kStandardConsole.height)});
}

Geometry usable_geometry(Geometry size) {
  return Geometry{size.width > 0 ? size.width : kStandardConsole.width,
                  size.height > 0 ? std::max(size.height, 2) : kStandardConsole.height};
}

}  // namespace tvg
