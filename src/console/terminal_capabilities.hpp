// What the terminal beneath the console can do, as plain data: the platform
// reads it from the terminal database and the screens follow it. The
// defaults are those of an xterm-compatible terminal.
#pragma once

#include <string>

namespace tvg {

struct TerminalCapabilities {
  // The cursor can be placed anywhere (terminfo cup). Without it the console
  // is shown as text and line ends alone (DumbTerminalScreen).
  bool addresses_cursor = true;
  // Erased and scrolled-in cells take the current background (terminfo
  // bce); without it blanks are written as spaces.
  bool erase_fills_background = true;
  // DECSLRM left and right margins (terminfo smglr), so that a scroll on a
  // terminal wider than the console moves the console's columns only.
  bool left_right_margins = false;
  // Colours may be set. False when NO_COLOR asks for the terminal's own:
  // attributes are then only ever reset (SGR 0).
  bool colours = true;
  // What shows the cursor as an underline and as the nearest to a lower half
  // block. Both empty: the terminal's cursor shape is never changed.
  std::string underline_cursor = "\x1b[4 q";
  std::string half_block_cursor = "\x1b[2 q";
};

}  // namespace tvg
