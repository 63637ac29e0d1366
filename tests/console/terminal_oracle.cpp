// libvterm wrapper and the strict byte checker used by the console tests.
#include "terminal_oracle.hpp"

#include <vterm.h>

#include <algorithm>
#include <sstream>

#include "console/cp437.hpp"
#include "support/console_screen_probe.hpp"

namespace tvg::testing {

// Judges terminal output in two ways: a hand-written parser follows the cursor and records each
// broken byte rule, and libvterm interprets the same bytes into a screen that can be compared with
// the model. VtermTerminal passes each write to the checker first and then to the emulator.
// Failures are collected, not thrown, and are never cleared, so shows_model reports the first one
// before it compares cells, colours and cursor. The checker's cursor and modes carry over between
// writes, but a sequence may not be split across two.
StrictChecker::StrictChecker(Geometry model, int terminal_rows, int terminal_columns, bool utf8)
    : model_(model), terminal_rows_(terminal_rows), terminal_columns_(terminal_columns), utf8_(utf8) {}

void StrictChecker::resize(int terminal_rows, int terminal_columns) {
  terminal_rows_ = terminal_rows;
  terminal_columns_ = terminal_columns;
  // After a size change the checker no longer trusts its cursor. Glyphs and relative moves are
  // failures until a sequence with a known target position arrives.
  row_ = 0;
  pending_ = false;
}

void StrictChecker::fail(const std::string& what) {
  std::ostringstream s;
  // The message shows the cursor as tracked when the rule broke. Row 0 means unknown, and the
  // column beside it is then left over from earlier.
  s << what << " (cursor " << row_ << "," << column_ << (pending_ ? " pending" : "") << ")";
  failures_.push_back(s.str());
}

bool StrictChecker::usable_position(const char* what) {
  // Callers stop on false and leave the tracked cursor as it is. The pending wrap is refused
  // because terminals differ in what a further move or glyph does there.
  if (row_ == 0) {
    fail(std::string(what) + " from an unknown cursor position");
    return false;
  }
  if (pending_) {
    fail(std::string(what) + " in the pending wrap");
    return false;
  }
  return true;
}

void StrictChecker::glyph() {
  if (!usable_position("glyph")) return;
  // The area is the model's, while the wrap below depends on the terminal's width. A glyph outside
  // the area is still followed, so that later messages show the right position.
  if (row_ > model_.height || column_ > model_.width) fail("glyph outside the console's area");
  // On 80 columns a glyph in 79 moves to 80, and one in 80 stays there with the wrap pending.
  if (column_ == terminal_columns_) {
    pending_ = true;
  } else {
    ++column_;
  }
}

namespace {
// An omitted number counts as 0: an empty string gives {0} and ";5" gives {0, 5}. The result has
// at least one element, so callers read n[0] without looking at the size.
std::vector<int> numbers(std::string_view params) {
  std::vector<int> out;
  int current = 0;
  bool any = false;
  for (char c : params) {
    if (c == ';') {
      out.push_back(any ? current : 0);
      current = 0;
      any = false;
    } else if (c >= '0' && c <= '9') {
      current = current * 10 + (c - '0');
      any = true;
    }
  }
  out.push_back(any ? current : 0);
  return out;
}
// For positions and counts, a parameter that is 0 or omitted means 1.
int at_least_1(int n) { return n == 0 ? 1 : n; }
}  // namespace

void StrictChecker::sequence(std::string_view params, char intermediate, char final) {
  const bool private_mode = !params.empty() && params[0] == '?';
  const std::vector<int> n = numbers(private_mode ? params.substr(1) : params);
  const std::string whole = std::string(params) + (intermediate ? std::string(1, intermediate) : "") + final;
  if (intermediate == ' ' && final == 'q') {
    // Of the cursor styles, 2 is the steady block and 4 the steady underline. An omitted number
    // reads as 0 and is refused.
    if (n[0] != 2 && n[0] != 4) fail("unexpected cursor style " + whole);
    return;
  }
  if (intermediate != 0) {
    fail("unexpected sequence " + whole);
    return;
  }
  if (private_mode) {
    if ((final == 'h' || final == 'l') && n[0] == 69) {
      // Margins serve to keep scrolling inside the model's columns, so switching them on makes
      // sense only on a wider terminal. The mode is recorded even after a failure, because the
      // checks for 's' and for the end of a write depend on it.
      if (final == 'h' && terminal_columns_ <= model_.width) fail("margins where no column lies outside");
      margins_ = final == 'h';
      return;
    }
    // What remains allowed is showing or hiding the cursor with mode 25, and the Linux console's
    // cursor size sequence ending in c with 2 or 4.
    if (!((final == 'h' || final == 'l') && n[0] == 25) && !(final == 'c' && (n[0] == 2 || n[0] == 4))) {
      fail("unexpected private sequence " + whole);
    }
    return;
  }
  switch (final) {
    case 'H': {
      const int r = at_least_1(n[0]);
      const int c = n.size() > 1 ? at_least_1(n[1]) : 1;
      // An absolute position needs no known cursor and resolves a pending wrap. A target outside
      // is reported and then clamped as a terminal does: row 30 on 25 rows is followed as row 25.
      if (r > std::min(model_.height, terminal_rows_) || c > std::min(model_.width, terminal_columns_)) {
        fail("CUP outside the console's area: " + whole);
      }
      row_ = std::min(r, terminal_rows_);
      column_ = std::min(c, terminal_columns_);
      pending_ = false;
      return;
    }
    case 'A':
    case 'B':
    case 'C':
    case 'D': {
      if (!usable_position("relative move")) return;
      const int k = at_least_1(n[0]);
      // Moves stop at the terminal's edges, and running into an edge is not reported.
      if (final == 'A') row_ = std::max(1, row_ - k);
      if (final == 'B') row_ = std::min(terminal_rows_, row_ + k);
      if (final == 'C') column_ = std::min(terminal_columns_, column_ + k);
      if (final == 'D') column_ = std::max(1, column_ - k);
      return;
    }
    case 'X':
      if (!usable_position("ECH")) return;
      // ECH erases from the cursor without moving it. On a model 80 wide, 10 cells from column 71
      // end at 80 and pass, while 11 fail.
      if (column_ + at_least_1(n[0]) - 1 > model_.width) fail("ECH beyond the console's area: " + whole);
      return;
    case 'K':
      if (!usable_position("EL")) return;
      if (n[0] != 0) fail("unexpected EL " + whole);
      // EL clears to the terminal's right edge, so it is refused wherever the terminal is wider
      // than the model. ECH with a count does the job there.
      if (terminal_columns_ > model_.width) fail("EL erases beyond the console's area");
      return;
    case 'J':
      // ED 2 clears the whole terminal and leaves the cursor where it is, so the position is not
      // tested or changed.
      if (n[0] != 2) fail("unexpected ED " + whole);
      if (terminal_columns_ > model_.width || terminal_rows_ > model_.height) {
        fail("ED erases beyond the console's area");
      }
      return;
    case 'm':
      // The text must match exactly. With colours each attribute sequence has to set the full
      // "0;37;40", so even a bare reset fails.
      if (params != (colours_ ? "0;37;40" : "0")) fail("unexpected attribute " + whole);
      return;
    case 's':
      // DECSLRM, margins at the console's columns.
      if (!margins_ || n.size() != 2 || n[0] != 1 || n[1] != model_.width)
        fail("unexpected margins " + whole);
      // Setting margins homes the cursor. That makes the position known again, even if it was not
      // before.
      row_ = 1;
      column_ = 1;
      pending_ = false;
      return;
    case 'r':
      if (params.empty()) {
        region_bottom_ = 0;
      } else {
        // The region must start in row 1 and end above the model's last row, which therefore never
        // scrolls. For 25 rows, bottoms from 2 to 24 pass.
        if (n.size() != 2 || n[0] != 1 || n[1] >= model_.height || n[1] < 2)
          fail("unexpected region " + whole);
        region_bottom_ = n[1];
      }
      // Both setting and removing the region home the cursor, so the code that follows has to
      // position it again.
      row_ = 1;
      column_ = 1;
      pending_ = false;
      return;
    default: fail("unexpected sequence " + whole);
  }
}

void StrictChecker::feed(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1B) {
      if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
        fail("ESC not starting a CSI");
        // Just the ESC is skipped, so the byte after it is checked on its own.
        ++i;
        continue;
      }
      std::size_t j = i + 2;
      while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' || bytes[j] == '?'))
        ++j;
      char intermediate = 0;
      // A space may stand between the numbers and the final letter, as in the cursor style
      // sequence.
      if (j < bytes.size() && bytes[j] == ' ') intermediate = bytes[j++];
      if (j >= bytes.size()) {
        fail("sequence cut off at the end of a write");
        return;
      }
      // The length leaves out ESC, the bracket and the space if there was one. For ESC [ 2 space q
      // from index 0, j is 4 and the length 4 - 2 - 1 = 1, which gives "2".
      sequence(bytes.substr(i + 2, j - (i + 2) - (intermediate ? 1 : 0)), intermediate, bytes[j]);
      i = j + 1;
      continue;
    }
    if (b == '\r') {
      if (usable_position("CR")) column_ = 1;
    } else if (b == '\n') {
      if (usable_position("LF")) {
        if (column_ != 1) fail("LF outside column 1 depends on the tty's output processing");
        // At the region's bottom the rows move and the cursor does not, so row_ stays. Elsewhere
        // an LF in the terminal's last row would scroll what lies outside the model's control.
        if (region_bottom_ != 0 && row_ == region_bottom_) {
          // the region scrolls
        } else if (row_ == terminal_rows_) {
          fail("LF on the last row scrolls the terminal");
        } else {
          ++row_;
        }
      }
    } else if (b == '\b') {
      if (usable_position("BS")) column_ = std::max(1, column_ - 1);
    } else if (b == 0x07) {
      // the bell
    } else if (b < 0x20 || b == 0x7F) {
      fail(std::string("raw control byte ").append(std::to_string(b)));
    } else if (b < 0x80 || !utf8_) {
      // Without UTF-8 each byte from 80 up is a glyph of its own, like the ASCII ones.
      glyph();
    } else {
      // The lead byte gives the length. A byte from 80 to BF cannot lead and gets 0, and a
      // character cut off by the end of the write fails as well.
      int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
      if (length == 0 || i + static_cast<std::size_t>(length) > bytes.size()) {
        fail("invalid UTF-8");
        ++i;
        continue;
      }
      // The mask keeps the lead byte's payload: 1F for two bytes, 0F for three, 07 for four. E2 96
      // 88 gives 2, then 96, then 2588.
      char32_t cp = b & (0x3F >> (length - 1));
      for (int k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      // Some terminals act on these code points as controls even when they arrive as UTF-8.
      if (cp >= 0x80 && cp <= 0x9F) fail("C1 control in UTF-8");
      glyph();
      i += static_cast<std::size_t>(length);
      continue;
    }
    ++i;
  }
  // Each write must leave the terminal in a plain state, as the next output may come from
  // elsewhere and would otherwise wrap or scroll wrongly.
  if (pending_) fail("write ends in the pending wrap");
  if (region_bottom_ != 0) fail("write ends with a scroll region set");
  if (margins_) fail("write ends with left and right margins set");
}

// --- libvterm ---

namespace {
int on_property(VTermProp property, VTermValue* value, void* user) {
  // The user pointer is the VtermTerminal given to libvterm together with the callbacks.
  auto* t = static_cast<VtermTerminal*>(user);
  if (property == VTERM_PROP_CURSORVISIBLE) t->cursor_visible = value->boolean != 0;
  if (property == VTERM_PROP_CURSORSHAPE) t->cursor_shape = value->number;
  return 1;
}
int on_bell(void* user) {
  static_cast<VtermTerminal*>(user)->bells++;
  return 1;
}
VTermScreenCallbacks make_callbacks() noexcept {
  // The braces set all other callbacks to null, which libvterm takes as not wanted.
  VTermScreenCallbacks callbacks{};
  callbacks.settermprop = on_property;
  callbacks.bell = on_bell;
  return callbacks;
}
// libvterm keeps the pointer and does not copy the table, so the table must outlive each terminal.
const VTermScreenCallbacks kCallbacks = make_callbacks();

int palette_index(const VTermColor& c, bool foreground) {
  // The default test comes first, because a default colour also carries an indexed or RGB value.
  // An RGB colour gives -2, which matches no expectation in shows_model.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (!VTERM_COLOR_IS_INDEXED(&c)) return -2;
  return c.indexed.idx;
}
}  // namespace

VtermTerminal::VtermTerminal(int rows, int columns, Geometry model, bool utf8)
    : checker(model, rows, columns, utf8), vt_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
  vterm_set_utf8(vt_, utf8 ? 1 : 0);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm holds this pointer from here on, so the object must stay at its address. The reset
  // follows, so that the cursor properties it reports arrive here.
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_screen_reset(screen_, 1);
}

// This also frees screen_, which belongs to vt_.
VtermTerminal::~VtermTerminal() { vterm_free(vt_); }

void VtermTerminal::write(std::string_view bytes) {
  writes.emplace_back(bytes);
  // A failure does not hold the bytes back. The emulator gets them all the same and shows their
  // real effect.
  checker.feed(bytes);
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

// These bytes are not added to writes, and the checker's cursor does not follow them.
void VtermTerminal::preload(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

void VtermTerminal::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
  // The checker takes the new size and forgets its cursor; the model's geometry stays as it was.
  checker.resize(rows, columns);
}

char32_t VtermTerminal::glyph(int row, int column) const {
  VTermScreenCell cell;
  // libvterm counts from 0. Row and column must lie on the terminal.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.chars[0] == 0 ? U' ' : cell.chars[0];
}

int VtermTerminal::foreground(int row, int column) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return palette_index(cell.fg, true);
}

int VtermTerminal::background(int row, int column) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return palette_index(cell.bg, false);
}

int VtermTerminal::cursor_row() const {
  VTermPos p;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
  return p.row + 1;
}

int VtermTerminal::cursor_column() const {
  VTermPos p;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
  return p.col + 1;
}

std::string VtermTerminal::row_text(int row) const {
  std::string out;
  // Reads the terminal's full width, which may be more or less than the model's.
  for (int c = 1; c <= columns_; ++c) cp437::append_utf8(out, glyph(row, c));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

::testing::AssertionResult shows_model(const VtermTerminal& terminal, const ConsoleScreen& screen,
                                       bool colours) {
  // Attribute 07 is colour 7 on 0. Without colours both must be the terminal's own defaults, which
  // palette_index reports as -1.
  const int foreground = colours ? 7 : -1;
  const int background = colours ? 0 : -1;
  if (!terminal.checker.failures().empty()) {
    return ::testing::AssertionFailure() << "byte rule broken: " << terminal.checker.failures().front();
  }
  const test::ConsoleScreenProbe model(screen);
  const Geometry& g = model.geometry();
  const int rows = std::min(g.height, terminal.rows());
  const int columns = std::min(g.width, terminal.columns());
  // A smaller terminal shows a window of the model that holds the visible cursor.
  const ViewWindow w = model.view_window();
  // In the pending wrap the model's column is one past the width, but a terminal can only show the
  // cursor in the last column: 81 is compared as 80.
  const int cursor_column = std::min(model.column(), g.width);
  if (w.rows != rows || w.columns != columns || w.top < 1 || w.left < 1 || w.top + rows - 1 > g.height ||
      w.left + columns - 1 > g.width) {
    return ::testing::AssertionFailure() << "window " << w.rows << "x" << w.columns << " at " << w.top << ","
                                         << w.left << " for a " << rows << "x" << columns << " view";
  }
  if (model.row() < w.top || model.row() >= w.top + rows || cursor_column < w.left ||
      cursor_column >= w.left + columns) {
    return ::testing::AssertionFailure() << "the window at " << w.top << "," << w.left
                                         << " misses the cursor at " << model.row() << "," << cursor_column;
  }
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      // Terminal cells map to the model by the window's offset. With the window at 16,41, terminal
      // cell 1,1 shows model cell 16,41.
      const char32_t want = cp437::to_unicode(model.cell(w.top + r - 1, w.left + c - 1));
      const char32_t got = terminal.glyph(r, c);
      if (got != want) {
        return ::testing::AssertionFailure()
               << "cell " << r << "," << c << ": terminal U+" << std::hex << static_cast<unsigned>(got)
               << ", model U+" << static_cast<unsigned>(want) << std::dec << " (window at " << w.top << ","
               << w.left << ")\nrow text: " << terminal.row_text(r);
      }
      if (terminal.foreground(r, c) != foreground || terminal.background(r, c) != background) {
        return ::testing::AssertionFailure()
               << "cell " << r << "," << c << " colours " << terminal.foreground(r, c) << " on "
               << terminal.background(r, c);
      }
    }
  }
  const bool visible = model.cursor_shape() != CursorShape::hidden;
  if (terminal.cursor_visible != visible) {
    return ::testing::AssertionFailure() << "cursor visible " << terminal.cursor_visible;
  }
  // The position is compared even while the cursor is hidden. Model row 20 in a window starting at
  // row 16 must be terminal row 5.
  const int want_row = model.row() - w.top + 1;
  const int want_column = cursor_column - w.left + 1;
  if (terminal.cursor_row() != want_row || terminal.cursor_column() != want_column) {
    return ::testing::AssertionFailure()
           << "cursor at " << terminal.cursor_row() << "," << terminal.cursor_column() << ", model "
           << want_row << "," << want_column;
  }
  if (visible) {
    // Shape matters only while the cursor shows. Each visible shape other than the underline is
    // expected as libvterm's block.
    const int want_shape = model.cursor_shape() == CursorShape::underline ? 2 : 1;
    if (terminal.cursor_shape != want_shape) {
      return ::testing::AssertionFailure() << "cursor shape " << terminal.cursor_shape;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace tvg::testing
