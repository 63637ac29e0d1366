// The screen model: a frame of CP437 cells with the cursor and its pending
// wrap, the text window's scrolling and the control bytes, and what the
// terminal shows of it. Each present hands the renderer's bytes for what
// changed (render.hpp) to the terminal sink in one write.
#include "console/console_screen.hpp"

#include <algorithm>
#include <string>

#include "console/fit_rule.hpp"

namespace tvg {
namespace {

// Applies text and control bytes to a grid of byte cells with a 1-based cursor, and sends the
// result to the terminal as a separate step. Cell writes and cursor moves change the frame alone;
// present() then has the renderer compare it with the view of the terminal and writes the bytes.
// Printing, clearing and the bell present by themselves, while callers of the single-character
// operations present when they are done. Text stays in rows 1 to H-1, since the last row is kept
// for the key numbers.
constexpr std::uint8_t kBlank = 0x20;

}  // namespace

ConsoleScreen::ConsoleScreen(const ScreenOptions& options, TerminalSink* terminal, MusicGate& music)
    : terminal_(terminal),
      music_(music),
      frame_(usable_geometry(options.geometry)),
      render_options_(options.render),
      window_(window_at_cursor(frame_.geometry, options.render.terminal_rows, options.render.terminal_columns,
                               1, 1)) {}

int ConsoleScreen::visible_column() const { return std::min(frame_.cursor_column, width()); }

// A terminal smaller than the console shows the window that holds the
// cursor. Moving it down is a scroll of what the terminal shows, as the
// text window's own scrolls are.
void ConsoleScreen::present() {
  if (terminal_ == nullptr || !drawn_) return;
  const ViewWindow next =
      follow_cursor(window_, frame_.geometry, render_options_.terminal_rows, render_options_.terminal_columns,
                    frame_.cursor_row, visible_column());
  std::string bytes;
  if (next.rows == height() && next.columns == width()) {
    bytes = render(view_, frame_, scrolled_, render_options_);
  } else {
    const bool same_size = next.rows == window_.rows && next.columns == window_.columns;
    const int shift = same_size && next.top >= window_.top ? scrolled_ + (next.top - window_.top) : 0;
    bytes = render(view_, window_of(frame_, next), shift, render_options_);
  }
  window_ = next;
  scrolled_ = 0;
  if (!bytes.empty()) terminal_->write_with_shell_row(bytes, shell_row());
}

void ConsoleScreen::beep() {
  present();  // the bell sounds after what was drawn before it
  music_.wait_while_music_busy();
  if (terminal_ != nullptr) terminal_->write("\a");
}

void ConsoleScreen::blank_rows(int first, int last) {
  std::fill(frame_.cells.begin() + static_cast<std::ptrdiff_t>(first - 1) * width(),
            frame_.cells.begin() + static_cast<std::ptrdiff_t>(last) * width(), kBlank);
}

void ConsoleScreen::scroll_window() {
  const auto row_at = [&](int r) {
    return frame_.cells.begin() + static_cast<std::ptrdiff_t>(r - 1) * width();
  };
  std::copy(row_at(2), row_at(height()), row_at(1));
  blank_rows(height() - 1, height() - 1);
  scrolled_ = std::min(scrolled_ + 1, height());
}

void ConsoleScreen::new_line() {
  drawn_ = true;
  frame_.cursor_column = 1;
  if (frame_.cursor_row >= height()) frame_.cursor_row = height() - 1;
  if (frame_.cursor_row == height() - 1) {
    scroll_window();
  } else {
    ++frame_.cursor_row;
  }
}

void ConsoleScreen::put_glyph(std::uint8_t byte) {
  drawn_ = true;
  if (frame_.cursor_column == width() + 1) new_line();
  frame_.at(frame_.cursor_row, frame_.cursor_column) = byte;
  ++frame_.cursor_column;
}

void ConsoleScreen::cursor_back() {
  if (frame_.cursor_column > 1) {
    --frame_.cursor_column;
  } else if (frame_.cursor_row > 1) {
    --frame_.cursor_row;
    frame_.cursor_column = width();
  }
}

void ConsoleScreen::put_char(std::uint8_t byte) {
  drawn_ = true;
  int& row = frame_.cursor_row;
  int& column = frame_.cursor_column;
  switch (byte) {
    case 0x07: beep(); break;
    case 0x09: {
      // From past the row's end the tab starts on the next row; it stops at
      // the row's end.
      if (column == width() + 1) new_line();
      const int stop = static_cast<int>(next_tab_stop(static_cast<std::size_t>(column - 1))) + 1;
      while (column < std::min(stop, width() + 1)) put_glyph(kBlank);
      break;
    }
    case 0x0A:
    case 0x0D: new_line(); break;
    case 0x0B:
      row = 1;
      column = 1;
      break;
    case 0x0C:
      blank_rows(1, height() - 1);
      row = 1;
      column = 1;
      break;
    case 0x1C:
      if (column < width()) {
        ++column;
      } else if (row < height() - 1) {
        ++row;
        column = 1;
      } else {
        column = width();  // no scrolling
      }
      break;
    case 0x1D: cursor_back(); break;
    case 0x1E: row = std::max(1, row - 1); break;
    case 0x1F: row = std::min(height() - 1, row + 1); break;
    default: put_glyph(byte); break;
  }
}

void ConsoleScreen::put_text(std::string_view text) {
  for (const char c : text) put_char(static_cast<std::uint8_t>(c));
}

// The last row holds the key numbers 1, 2, ... at the tab stops.
void ConsoleScreen::clear_screen() {
  blank_rows(1, height());
  if (key_numbers_) {
    for (int key = 1; key <= width() / kTabStop; ++key) {
      const std::string number = std::to_string(key);
      for (std::size_t i = 0; i < number.size(); ++i) {
        const int column = (key - 1) * kTabStop + 1 + static_cast<int>(i);
        if (column <= width()) frame_.at(height(), column) = static_cast<std::uint8_t>(number[i]);
      }
    }
  }
  frame_.cursor_row = 1;
  frame_.cursor_column = 1;
  frame_.cursor_shape = CursorShape::hidden;
  scrolled_ = 0;
  drawn_ = true;
  present();
}

void ConsoleScreen::print(std::string_view text, bool end_line) {
  if (print_starts_on_next_row(text.size(), frame_.cursor_column, width())) new_line();
  put_text(text);
  if (end_line) new_line();
  frame_.cursor_shape = CursorShape::hidden;
  drawn_ = true;
  present();
}

void ConsoleScreen::resize(int terminal_rows, int terminal_columns) {
  render_options_.terminal_rows = std::max(terminal_rows, 0);
  render_options_.terminal_columns = std::max(terminal_columns, 0);
  view_ = TerminalView{};  // whatever the terminal shows now is unknown
  window_ = window_at_cursor(frame_.geometry, render_options_.terminal_rows, render_options_.terminal_columns,
                             frame_.cursor_row, visible_column());
  scrolled_ = 0;
  present();
}

int ConsoleScreen::shell_row() const {
  if (!drawn_) return 0;
  const int top = window_.top;
  int lowest = frame_.cursor_column > 1 ? frame_.cursor_row : top - 1;
  for (int r = top + window_.rows - 1; r > lowest; --r) {
    const auto row = frame_.cells.begin() + static_cast<std::ptrdiff_t>(r - 1) * width();
    if (std::any_of(row, row + width(), [](std::uint8_t c) { return c != kBlank; })) lowest = r;
  }
  const int row = lowest - top + 2;
  return frame_.cursor_column == 1 && frame_.cursor_row - top + 1 == row ? 0 : row;
}

}  // namespace tvg
