// How the program drives one type of terminal: what the console's screens
// may use, and the bytes that set the terminal up at start and give it back
// at the end. Taken from the terminal's terminfo entry; a type the database
// does not know is driven as an xterm-compatible terminal.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "console/terminal_capabilities.hpp"

namespace tvg {

struct TerminalProfile {
  TerminalCapabilities capabilities;
  bool linux_console = false;               // its own key codes and cursor shapes
  bool asks_cursor_style = false;           // a DECRQSS query at start finds the shape to give back
  bool asks_cursor_colour = false;          // an OSC 12 query at start finds the colour to give back
  std::array<std::string, 7> cursor_style;  // DECSCUSR 0..6 as the terminal takes it (terminfo Ss)
  std::string cursor_style_reset;           // the cursor at the end when the start shape is unknown
                                            // (Se, else shape 0; empty where shapes are never set)
  std::string keypad_transmit;              // smkx: keypad Enter is SS3 M, also inside tmux
  std::string keypad_local;                 // rmkx
  std::string cursor_colour;                // OSC 12: a cursor seen on the console's black cells, set
                                            // once the terminal has answered for its own
};

// The cursor's colour for the run: the light grey of attribute 07.
inline constexpr const char* kCursorColour = "#aaaaaa";

// The profile for the terminal type `term` (the TERM value), read from the
// terminfo database. `no_color`: NO_COLOR is set and not empty. `in_xterm`:
// XTERM_VERSION is set, so the terminal is xterm itself; many others give
// TERM=xterm-256color too, and left and right margins are used only in xterm.
TerminalProfile terminal_profile(const std::string& term, bool no_color, bool in_xterm = false);

// What is sent when the terminal is taken again (after a stop): keypad
// transmit, and the cursor colour where it was set (`colour_set`).
std::string start_bytes(const TerminalProfile& profile, bool colour_set);
// What is sent once raw mode is set at start: keypad transmit, then the
// cursor-colour query (`ask_colour`) and the cursor-style query
// (`ask_style`). The cursor colour is set only once the terminal has
// answered for its own, which is then what gives it back: a terminal
// that does not answer (urxvt) may have no way to reset it either.
std::string opening_bytes(const TerminalProfile& profile, bool ask_style, bool ask_colour);
// What gives the screen state back: scroll region reset (cursor kept),
// autowrap on, attributes reset, cursor shown with `start_shape` (the
// DECSCUSR value the terminal reported at start) or reset, keypad local,
// and where our cursor colour was set, the colour the terminal reported
// before it (`start_colour`, an "rgb:..." text). Nothing on a terminal
// that cannot place its cursor.
std::string restore_bytes(const TerminalProfile& profile, std::optional<int> start_shape,
                          const std::optional<std::string>& start_colour = std::nullopt);

// What puts the cursor at the start of terminal row `row` of a terminal of
// `rows` rows, for the shell's prompt: the row placed, or where `row` is
// past the last, the last row and a line feed that scrolls one up. Nothing
// for 0 (the cursor is there already).
std::string shell_line_bytes(int row, int rows);

// The queries, as the key decoder expects their answers.
inline constexpr const char* kCursorStyleQuery = "\x1bP$q q\x1b\\";
inline constexpr const char* kCursorColourQuery = "\x1b]12;?\x1b\\";

}  // namespace tvg
