// The renderer's data is the terminal view: what each cell shows and where the
// terminal's cursor is. Each render paints row by row, choosing per row the
// shorter of "repaint the changed cells" and "erase the row, then paint", and
// per frame the shorter of plain repainting, scrolling the text window first,
// or erasing the whole display first. Nothing it sends changes a cell outside
// the console's area. The window rules at the end say which part of the
// console a smaller terminal shows.
#include "console/render.hpp"

#include <algorithm>
#include <string>

namespace tvg {
namespace {

constexpr std::uint16_t kBlank = 0x20;

// Attribute 07, never a bare reset: terminals' default colours vary. Without
// colours (NO_COLOR) the reset alone gives the terminal's own.
const char* attribute_bytes(const TerminalCapabilities& terminal) {
  return terminal.colours ? "\x1b[0;37;40m" : "\x1b[0m";
}

std::uint16_t shown_key(std::uint8_t byte) { return byte == 0 ? kBlank : byte; }

struct Cursor {
  int row = 0;  // 0: unknown
  int column = 0;
  bool known() const { return row > 0; }
};

std::string csi_count(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) s += std::to_string(n);
  s += final;
  return s;
}

std::string cup(int row, int column) {
  std::string s = "\x1b[";
  if (row != 1) s += std::to_string(row);
  if (column != 1) {
    s += ';';
    s += std::to_string(column);
  }
  s += 'H';
  return s;
}

std::string erase_cells(int n) {
  std::string s = "\x1b[";
  s += std::to_string(n);
  s += 'X';
  return s;
}

// Column 1 of the current row, then right to `column`.
std::string return_then_right(int column) {
  std::string s = "\r";
  if (column > 1) s += csi_count(column - 1, 'C');
  return s;
}

void keep_shorter(std::string& best, std::string candidate) {
  if (candidate.size() < best.size()) best = std::move(candidate);
}

// Moves within one row, from a known column.
std::string horizontal_move(int from, int to) {
  if (from == to) return {};
  if (to > from) return csi_count(to - from, 'C');
  std::string best = csi_count(from - to, 'D');
  keep_shorter(best, std::string(static_cast<std::size_t>(from - to), '\b'));
  keep_shorter(best, return_then_right(to));
  return best;
}

// The shortest bytes that put the cursor at (row, column). LF is used only
// in column 1 (after CR or already there) and only downwards within the
// frame, so it never scrolls and means the same whether or not the tty adds
// a CR to it.
std::string move_bytes(Cursor from, int row, int column) {
  std::string best = cup(row, column);
  if (!from.known()) return best;
  if (from.row == row) {
    keep_shorter(best, horizontal_move(from.column, column));
    return best;
  }
  const std::string vertical =
      from.row < row ? csi_count(row - from.row, 'B') : csi_count(from.row - row, 'A');
  keep_shorter(best, vertical + horizontal_move(from.column, column));
  if (row > from.row) {
    std::string down = from.column == 1 ? std::string() : std::string("\r");
    down.append(static_cast<std::size_t>(row - from.row), '\n');
    down += horizontal_move(1, column);
    keep_shorter(best, std::move(down));
  }
  return best;
}

struct Limits {
  int width, height;  // the frame
  int rows, columns;  // the part of the frame the terminal shows
  int terminal_rows, terminal_columns;
};

class RowPainter {
 public:
  RowPainter(const Limits& limits, const RenderOptions& options, int row, const std::uint16_t* shown,
             const std::uint8_t* target)
      : limits_(limits),
        options_(options),
        glyphs_(options.encoding.glyphs()),
        row_(row),
        shown_(shown),
        target_(target) {}

  // Bytes that paint the row starting with the cursor at `start`; `end`
  // receives the cursor after them.
  std::string paint(Cursor start, Cursor& end) {
    out_.clear();
    cursor_ = start;
    int first = 0;
    int last = 0;
    for (int c = 1; c <= limits_.columns; ++c) {
      if (changed(c)) {
        if (first == 0) first = c;
        last = c;
      }
    }
    if (first == 0) {
      end = start;
      return {};
    }
    int tail_blank = limits_.columns + 1;  // start of the row's trailing blanks
    while (tail_blank > 1 && blank(tail_blank - 1)) --tail_blank;
    const bool tail = options_.terminal.erase_fills_background && tail_blank <= last;
    const int erase_from = tail ? std::max(tail_blank, first) : last + 1;
    const int paint_end = erase_from - 1;

    int c = first;
    while (c <= paint_end) {
      if (!changed(c)) {
        ++c;
        continue;
      }
      if (blank(c) && options_.terminal.erase_fills_background) {
        c = blank_run(c, paint_end, tail ? erase_from : 0);
        continue;
      }
      reach(c);
      put(c);
      ++c;
    }
    if (tail) {
      const int n = last - erase_from + 1;
      reach(erase_from);
      // EL erases to the terminal's edge: only when that is the frame's edge.
      const std::string erase = limits_.terminal_columns == limits_.columns ? "\x1b[K" : erase_cells(n);
      if (static_cast<std::size_t>(n) <= erase.size()) {
        for (int i = erase_from; i <= last; ++i) put(i);
      } else {
        out_ += erase;
      }
    }
    end = cursor_;
    return out_;
  }

 private:
  std::uint16_t target_key(int c) const { return shown_key(target_[c - 1]); }
  bool changed(int c) const { return shown_[c - 1] != target_key(c); }
  bool blank(int c) const { return target_key(c) == kBlank; }

  std::size_t glyph_bytes(int c) const { return glyphs_[target_[c - 1]].size(); }
  std::size_t rewrite_cost(int from, int to) const {
    std::size_t n = 0;
    for (int i = from; i < to; ++i) n += glyph_bytes(i);
    return n;
  }
  // Cost of getting from column `from` of this row (cursor known) to `to`.
  std::size_t gap_cost(int from, int to) const {
    if (to <= 0 || from == to) return 0;
    const std::size_t move = move_bytes(Cursor{row_, from}, row_, to).size();
    return to > from ? std::min(move, rewrite_cost(from, to)) : move;
  }

  void reach(int c) {
    if (cursor_.known() && cursor_.row == row_ && cursor_.column < c) {
      const std::string move = move_bytes(cursor_, row_, c);
      if (rewrite_cost(cursor_.column, c) <= move.size()) {
        for (int i = cursor_.column; i < c; ++i) put(i);
        return;
      }
      out_ += move;
    } else {
      out_ += move_bytes(cursor_, row_, c);
    }
    cursor_ = Cursor{row_, c};
  }

  void put(int c) {
    append_glyph(out_, target_[c - 1], glyphs_);
    // Writing the terminal's last column leaves its cursor in the pending
    // wrap, whose position terminals disagree on: treat it as unknown.
    cursor_ = c == limits_.terminal_columns ? Cursor{} : Cursor{row_, c + 1};
  }

  // A run of changed blanks from `c`: spaces, or ECH when that is shorter
  // counting the move on to the next change. Returns the column after it.
  int blank_run(int c, int paint_end, int tail_start) {
    int run_end = c;
    while (run_end + 1 <= paint_end && blank(run_end + 1)) ++run_end;
    int b = run_end;
    while (!changed(b)) --b;
    int next = b + 1;
    while (next <= paint_end && !changed(next)) ++next;
    if (next > paint_end) next = tail_start;
    const int n = b - c + 1;
    reach(c);
    const std::string ech = erase_cells(n);
    const std::size_t with_spaces = static_cast<std::size_t>(n) + gap_cost(b + 1, next);
    const std::size_t with_erase = ech.size() + gap_cost(c, next);
    if (with_erase < with_spaces) {
      out_ += ech;  // the cursor stays at c
    } else {
      for (int i = c; i <= b; ++i) put(i);
    }
    return b + 1;
  }

  const Limits& limits_;
  const RenderOptions& options_;
  const GlyphTable& glyphs_;
  int row_;
  const std::uint16_t* shown_;
  const std::uint8_t* target_;
  std::string out_;
  Cursor cursor_;
};

// Fewest bytes any painting of the row from blank can take: its glyphs.
std::size_t glyph_bytes_of_row(const std::uint8_t* target, int columns, const GlyphTable& glyphs) {
  std::size_t n = 0;
  for (int c = 0; c < columns; ++c) {
    if (shown_key(target[c]) == kBlank) continue;
    n += glyphs[target[c]].size();
  }
  return n;
}

struct Painting {
  std::string bytes;
  std::vector<std::uint16_t> cells;
  Cursor cursor;
};

// Paints every shown row of `next` over `cells`, after `prefix`.
Painting paint_frame(const Limits& limits, const RenderOptions& options, const Frame& next,
                     std::string prefix, std::vector<std::uint16_t> cells, Cursor cursor) {
  Painting result{std::move(prefix), std::move(cells), cursor};
  const std::vector<std::uint16_t> blank_row(static_cast<std::size_t>(limits.width), kBlank);
  for (int r = 1; r <= limits.rows; ++r) {
    const std::size_t offset = static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(limits.width);
    const std::uint8_t* target = next.cells.data() + offset;
    std::uint16_t* shown = result.cells.data() + offset;

    Cursor after;
    std::string bytes = RowPainter(limits, options, r, shown, target).paint(result.cursor, after);
    if (bytes.empty()) continue;
    if (options.terminal.erase_fills_background &&
        bytes.size() > 3 + glyph_bytes_of_row(target, limits.columns, options.encoding.glyphs())) {
      // Alternative: erase the whole row first, then paint it from blank.
      std::string erased =
          move_bytes(result.cursor, r, 1) +
          (limits.terminal_columns == limits.columns ? std::string("\x1b[K") : erase_cells(limits.columns));
      Cursor after_erased;
      erased += RowPainter(limits, options, r, blank_row.data(), target).paint(Cursor{r, 1}, after_erased);
      if (erased.size() < bytes.size()) {
        bytes = std::move(erased);
        after = after_erased;
      }
    }
    result.bytes += bytes;
    result.cursor = after;
    for (int c = 1; c <= limits.columns; ++c) shown[c - 1] = shown_key(target[c - 1]);
  }
  return result;
}

// Empty where the terminal's cursor shape is left alone.
const std::string& cursor_shape_bytes(CursorShape shape, const TerminalCapabilities& terminal) {
  return shape == CursorShape::underline ? terminal.underline_cursor : terminal.half_block_cursor;
}

// Scrolls rows 1..window of a frame `width` columns wide up by `count`, with
// the cursor at 1,1 after it. On a terminal wider than the frame the scroll
// is kept to the frame's columns by left and right margins; where the
// terminal has none there is no such scroll ("").
std::string window_scroll_bytes(int window, int count, int width, int terminal_columns,
                                const TerminalCapabilities& terminal) {
  const bool wider = terminal_columns > width;
  if (wider && !terminal.left_right_margins) return {};
  std::string s;
  if (wider) {
    s += "\x1b[?69h\x1b[1;";
    s += std::to_string(width);
    s += 's';
  }
  s += "\x1b[1;";
  s += std::to_string(window);
  s += 'r';
  s += cup(window, 1);
  s.append(static_cast<std::size_t>(count), '\n');
  s += "\x1b[r";                // resetting the region moves the cursor home
  if (wider) s += "\x1b[?69l";  // the margins go with the margin mode
  return s;
}

}  // namespace

Frame::Frame(Geometry size)
    : geometry(size),
      cells(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height), 0x20) {}

namespace {

int shown_extent(int console, int terminal) { return terminal > 0 ? std::min(console, terminal) : console; }

// The first column of a window `columns` wide with `column` in its middle.
int centred_left(int width, int columns, int column) {
  return std::clamp(column - (columns - 1) / 2, 1, width - columns + 1);
}

}  // namespace

ViewWindow window_at_cursor(Geometry console, int terminal_rows, int terminal_columns, int row, int column) {
  ViewWindow w;
  w.rows = shown_extent(console.height, terminal_rows);
  w.columns = shown_extent(console.width, terminal_columns);
  w.top = std::clamp(row - w.rows + 1, 1, console.height - w.rows + 1);
  w.left = centred_left(console.width, w.columns, column);
  return w;
}

ViewWindow follow_cursor(const ViewWindow& current, Geometry console, int terminal_rows, int terminal_columns,
                         int row, int column) {
  if (current.rows != shown_extent(console.height, terminal_rows) ||
      current.columns != shown_extent(console.width, terminal_columns)) {
    return window_at_cursor(console, terminal_rows, terminal_columns, row, column);
  }
  ViewWindow w = current;
  if (row < w.top) w.top = row;
  if (row > w.top + w.rows - 1) w.top = row - w.rows + 1;
  if (column < w.left || column > w.left + w.columns - 1)
    w.left = centred_left(console.width, w.columns, column);
  return w;
}

Frame window_of(const Frame& frame, const ViewWindow& window) {
  Frame part(Geometry{window.columns, window.rows});
  for (int r = 1; r <= window.rows; ++r) {
    const auto from = frame.cells.begin() +
                      static_cast<std::ptrdiff_t>(window.top + r - 2) * frame.geometry.width +
                      (window.left - 1);
    std::copy_n(from, window.columns,
                part.cells.begin() + static_cast<std::ptrdiff_t>(r - 1) * window.columns);
  }
  part.cursor_row = frame.cursor_row - window.top + 1;
  part.cursor_column = frame.cursor_column - window.left + 1;  // one past the window: the pending wrap
  part.cursor_shape = frame.cursor_shape;
  return part;
}

std::string render(TerminalView& view, const Frame& next, int scrolled_rows, const RenderOptions& options) {
  const int width = next.geometry.width;
  const int height = next.geometry.height;
  Limits limits{width,
                height,
                0,
                0,
                options.terminal_rows > 0 ? options.terminal_rows : height,
                options.terminal_columns > 0 ? options.terminal_columns : width};
  limits.rows = std::min(height, limits.terminal_rows);
  limits.columns = std::min(width, limits.terminal_columns);

  std::string out;
  const std::size_t cell_count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (!view.known || view.cells.size() != cell_count) {
    view = TerminalView{};
    view.cells.assign(cell_count, TerminalView::kUnknownCell);
    out += attribute_bytes(options.terminal);
  }
  if (next.cursor_shape == CursorShape::hidden && view.visibility != TerminalView::Visibility::hidden) {
    out += "\x1b[?25l";
    view.visibility = TerminalView::Visibility::hidden;
  }

  const Cursor start{view.cursor_row, view.cursor_column};
  Painting best = paint_frame(limits, options, next, {}, view.cells, start);

  // Scroll the text window on the terminal, then repaint what still differs.
  const int window = std::min(height - 1, limits.rows);
  const int scroll = std::min(scrolled_rows, window);
  std::string prefix;
  if (view.known && scroll > 0 && scroll < window && window >= 2) {
    prefix = window_scroll_bytes(window, scroll, width, limits.terminal_columns, options.terminal);
  }
  if (!prefix.empty() && prefix.size() < best.bytes.size()) {
    std::vector<std::uint16_t> cells = view.cells;
    const auto row_at = [&](int r) { return cells.begin() + static_cast<std::ptrdiff_t>(r - 1) * width; };
    std::copy(row_at(scroll + 1), row_at(window + 1), row_at(1));
    // Without bce the rows scrolled in show the default background: repaint them.
    std::fill(row_at(window - scroll + 1), row_at(window + 1),
              options.terminal.erase_fills_background ? kBlank : TerminalView::kUnknownCell);
    Painting scrolled = paint_frame(limits, options, next, std::move(prefix), std::move(cells), Cursor{1, 1});
    if (scrolled.bytes.size() < best.bytes.size()) best = std::move(scrolled);
  }

  // Erase the whole display first, where the display is no larger than the frame.
  std::size_t least_after_erase = 4;
  for (int r = 1; r <= limits.rows && least_after_erase < best.bytes.size(); ++r) {
    least_after_erase += glyph_bytes_of_row(next.cells.data() + static_cast<std::ptrdiff_t>(r - 1) * width,
                                            limits.columns, options.encoding.glyphs());
  }
  if (options.terminal.erase_fills_background && limits.terminal_rows <= height &&
      limits.terminal_columns <= width && least_after_erase < best.bytes.size()) {
    std::vector<std::uint16_t> cells = view.cells;
    for (int r = 1; r <= limits.rows; ++r) {
      std::fill_n(cells.begin() + static_cast<std::ptrdiff_t>(r - 1) * width, limits.columns, kBlank);
    }
    Painting cleared = paint_frame(limits, options, next, "\x1b[2J", std::move(cells), start);
    if (cleared.bytes.size() < best.bytes.size()) best = std::move(cleared);
  }

  out += best.bytes;
  view.cells = std::move(best.cells);
  Cursor cursor = best.cursor;

  // Leave the terminal's cursor where the model's visible cursor stands.
  const int cursor_row = std::clamp(next.cursor_row, 1, limits.rows);
  const int cursor_column = std::clamp(std::min(next.cursor_column, width), 1, limits.columns);
  std::string placement = move_bytes(cursor, cursor_row, cursor_column);
  if (cursor.known() && cursor.row == cursor_row && cursor.column < cursor_column) {
    // Rewriting the cells passed over may be shorter than a move.
    std::string rewrite;
    for (int c = cursor.column; c < cursor_column; ++c)
      append_glyph(rewrite, next.at(cursor_row, c), options.encoding.glyphs());
    keep_shorter(placement, std::move(rewrite));
  }
  out += placement;
  view.cursor_row = cursor_row;
  view.cursor_column = cursor_column;

  if (next.cursor_shape != CursorShape::hidden) {
    if (view.visibility != TerminalView::Visibility::visible) {
      out += "\x1b[?25h";
      view.visibility = TerminalView::Visibility::visible;
    }
    const std::string& shape = cursor_shape_bytes(next.cursor_shape, options.terminal);
    if (view.style != next.cursor_shape && !shape.empty()) {
      out += shape;
      view.style = next.cursor_shape;
    }
  }
  view.known = true;
  return out;
}

}  // namespace tvg
