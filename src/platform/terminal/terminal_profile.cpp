// The rules from a terminfo entry (terminfo.cpp reads it) to a profile, the
// start and restore bytes made of a profile, and the bytes that start the
// shell's line. The terminal (terminal.cpp) sends them and arms the signal
// handlers' copy.
#include "platform/terminal/terminal_profile.hpp"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "platform/terminal/terminfo.hpp"

namespace tvg {
namespace {

bool starts_with_any(std::string_view term, std::initializer_list<std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [term](std::string_view prefix) { return term.starts_with(prefix); });
}

// xterm and VTE answer the cursor-style query; tmux, screen and rxvt stay
// silent and the Linux console would misread it. Konsole, which gives
// xterm's TERM, is asked but stays silent too: its cursor ends as the
// entry's reset.
bool answers_cursor_style_query(std::string_view term) { return starts_with_any(term, {"xterm", "vte"}); }

// Terminals that take OSC 12 where their entry does not say so (tmux's
// entry has Cs in some releases of the database, not in others).
bool sets_cursor_colour(std::string_view term) {
  return starts_with_any(term, {"xterm", "rxvt", "vte", "tmux"});
}

void use_osc_cursor_colour(TerminalProfile& p) {
  p.cursor_colour = std::string("\x1b]12;") + kCursorColour + "\a";
}

std::string decscusr(int shape) { return "\x1b[" + std::to_string(shape) + " q"; }

// The Linux console's own cursor sizes (CSI ? n c): 2 underline, 4 lower
// half, 0 its default. DECSCUSR would set its keyboard LEDs.
void use_linux_cursor(TerminalProfile& p) {
  p.capabilities.underline_cursor = "\x1b[?2c";
  p.capabilities.half_block_cursor = "\x1b[?4c";
  p.cursor_style_reset = "\x1b[?0c";
}

void use_decscusr(TerminalProfile& p) {
  for (int shape = 0; shape < static_cast<int>(p.cursor_style.size()); ++shape) {
    p.cursor_style[static_cast<std::size_t>(shape)] = decscusr(shape);
  }
}

// A terminal that cannot place the cursor gets text alone: nothing to set
// up, nothing to give back.
TerminalProfile dumb_profile() {
  TerminalProfile p;
  p.capabilities.addresses_cursor = false;
  p.capabilities.underline_cursor.clear();
  p.capabilities.half_block_cursor.clear();
  return p;
}

// A type the database does not know: driven as an xterm-compatible terminal
// by its name alone.
TerminalProfile xterm_compatible_profile(std::string_view term) {
  TerminalProfile p;
  p.linux_console = term.starts_with("linux");
  // Whatever the name, it may be GNU screen or tmux beneath, which do not
  // fill erased cells with our background: the blanks are written.
  p.capabilities.erase_fills_background = false;
  if (p.linux_console) {
    use_linux_cursor(p);
  } else {
    // xterm's keypad transmit (DECCKM and DECKPAM) and cursor colour.
    use_decscusr(p);
    p.asks_cursor_style = answers_cursor_style_query(term);
    p.keypad_transmit = "\x1b[?1h\x1b=";
    p.keypad_local = "\x1b[?1l\x1b>";
    use_osc_cursor_colour(p);
    p.asks_cursor_colour = true;
  }
  return p;
}

TerminalProfile profile_of_entry(std::string_view term, const TerminfoEntry& entry, bool in_xterm) {
  TerminalProfile p;
  p.linux_console = term.starts_with("linux");
  p.capabilities.erase_fills_background = entry.flag("bce");
  // Margins only where the entry's are the VT420 ones the renderer sends,
  // and only in xterm: a terminal that gives xterm's TERM without having its
  // margins would scroll the whole width.
  p.capabilities.left_right_margins = in_xterm &&
                                      entry.with_numbers("smglr", 0, 79) == "\x1b[?69h\x1b[1;80s" &&
                                      entry.string("mgc") == "\x1b[?69l";
  if (p.linux_console) {
    use_linux_cursor(p);
  } else if (entry.string("Ss")) {
    for (int shape = 0; shape < static_cast<int>(p.cursor_style.size()); ++shape) {
      p.cursor_style[static_cast<std::size_t>(shape)] = entry.with_numbers("Ss", shape).value_or("");
    }
    p.capabilities.underline_cursor = p.cursor_style[4];
    p.capabilities.half_block_cursor = p.cursor_style[2];
    p.cursor_style_reset = entry.string("Se").value_or("");
    p.asks_cursor_style = answers_cursor_style_query(term);
  } else {
    // No way to set the shape: it is never changed, so nothing to give back.
    p.capabilities.underline_cursor.clear();
    p.capabilities.half_block_cursor.clear();
  }
  p.keypad_transmit = entry.string("smkx").value_or("");
  p.keypad_local = entry.string("rmkx").value_or("");
  if (const auto set = entry.with_text("Cs", kCursorColour)) {
    p.cursor_colour = *set;
  } else if (sets_cursor_colour(term)) {
    use_osc_cursor_colour(p);
  }
  // Asked for wherever ours can be set: only the answer lets it be set.
  p.asks_cursor_colour = !p.cursor_colour.empty();
  return p;
}

}  // namespace

TerminalProfile terminal_profile(const std::string& term, bool no_color, bool in_xterm) {
  const std::optional<TerminfoEntry> entry = TerminfoEntry::read(term);
  TerminalProfile p;
  if (term.empty() || (entry && !entry->string("cup"))) {
    p = dumb_profile();
  } else if (entry) {
    p = profile_of_entry(term, *entry, in_xterm);
  } else {
    p = xterm_compatible_profile(term);
  }
  // An entry that sets shapes but has no reset of its own ends with shape 0,
  // the terminal's default; empty where the shape is never changed.
  if (p.cursor_style_reset.empty()) p.cursor_style_reset = p.cursor_style[0];
  if (no_color) {
    p.capabilities.colours = false;
    p.cursor_colour.clear();       // the terminal's own colours, the cursor's too
    p.asks_cursor_colour = false;  // never changed: nothing to give back
  }
  return p;
}

std::string start_bytes(const TerminalProfile& profile, bool colour_set) {
  return profile.keypad_transmit + (colour_set ? profile.cursor_colour : std::string());
}

std::string opening_bytes(const TerminalProfile& profile, bool ask_style, bool ask_colour) {
  std::string bytes = profile.keypad_transmit;
  if (ask_colour) bytes += kCursorColourQuery;
  if (ask_style) bytes += kCursorStyleQuery;
  return bytes;
}

std::string restore_bytes(const TerminalProfile& profile, std::optional<int> start_shape,
                          const std::optional<std::string>& start_colour) {
  if (!profile.capabilities.addresses_cursor) return {};
  // DECSTBM homes the cursor: save and restore it around the region reset.
  std::string bytes =
      "\x1b"
      "7\x1b[r\x1b"
      "8\x1b[?7h\x1b[0m\x1b[?25h";
  const bool known =
      start_shape && *start_shape >= 0 && *start_shape < static_cast<int>(profile.cursor_style.size());
  if (known && !profile.cursor_style[static_cast<std::size_t>(*start_shape)].empty()) {
    bytes += profile.cursor_style[static_cast<std::size_t>(*start_shape)];
  } else {
    bytes += profile.cursor_style_reset;
  }
  bytes += profile.keypad_local;
  // The colour found at start, the key decoder's checked "rgb:" text:
  // nothing where ours was never set.
  if (start_colour && !profile.cursor_colour.empty()) bytes += "\x1b]12;" + *start_colour + "\a";
  return bytes;
}

std::string shell_line_bytes(int row, int rows) {
  if (row <= 0) return {};
  if (rows > 0 && row > rows) return "\x1b[" + std::to_string(rows) + ";1H\r\n";
  return "\x1b[" + std::to_string(row) + ";1H";
}

}  // namespace tvg
