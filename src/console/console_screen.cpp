// The screen model: a frame of CP437 cells with the cursor and its pending
// wrap, the text window's scrolling and the control bytes. The renderer
// (render.cpp) turns frames into terminal bytes; the platform owns the
// terminal behind the sink; stream_screen.cpp is the screen without cells.
#include "console/console_screen.hpp"

#include <algorithm>
#include <string>

#include "console/fit_rule.hpp"
#include "console/geometry.hpp"
#include "console/render.hpp"

namespace tvg {
namespace {

constexpr std::uint8_t kBlank = 0x20;

}  // namespace

struct ConsoleScreen::Impl {
  Impl(const ScreenOptions& o, TerminalSink* t, MusicGate& m)
      : terminal(t),
        music(m),
        frame(usable_geometry(o.geometry)),
        render_options(o.render),
        window(window_at_cursor(frame.geometry, o.render.terminal_rows, o.render.terminal_columns, 1, 1)) {}

  TerminalSink* terminal;
  MusicGate& music;
  Frame frame;
  RenderOptions render_options;
  TerminalView view;
  ViewWindow window;  // what the terminal shows of the console
  int scrolled = 0;   // text-window scrolls since the last present
  bool key_numbers = false;
  bool drawn = false;  // the model has anything to show

  int width() const { return frame.geometry.width; }
  int height() const { return frame.geometry.height; }

  int visible_column() const { return std::min(frame.cursor_column, width()); }

  // A terminal smaller than the console shows the window that holds the
  // cursor. Moving it down is a scroll of what the terminal shows, as the
  // text window's own scrolls are.
  void present() {
    if (terminal == nullptr || !drawn) return;
    const ViewWindow next =
        follow_cursor(window, frame.geometry, render_options.terminal_rows, render_options.terminal_columns,
                      frame.cursor_row, visible_column());
    std::string bytes;
    if (next.rows == height() && next.columns == width()) {
      bytes = render(view, frame, scrolled, render_options);
    } else {
      const bool same_size = next.rows == window.rows && next.columns == window.columns;
      const int shift = same_size && next.top >= window.top ? scrolled + (next.top - window.top) : 0;
      bytes = render(view, window_of(frame, next), shift, render_options);
    }
    window = next;
    scrolled = 0;
    if (!bytes.empty()) terminal->write(bytes);
  }

  void beep() {
    present();  // the bell sounds after what was drawn before it
    music.wait_while_music_busy();
    if (terminal != nullptr) terminal->write("\a");
  }

  void blank_rows(int first, int last) {
    std::fill(frame.cells.begin() + static_cast<std::ptrdiff_t>(first - 1) * width(),
              frame.cells.begin() + static_cast<std::ptrdiff_t>(last) * width(), kBlank);
  }

  void scroll_window() {
    const auto row_at = [&](int r) {
      return frame.cells.begin() + static_cast<std::ptrdiff_t>(r - 1) * width();
    };
    std::copy(row_at(2), row_at(height()), row_at(1));
    blank_rows(height() - 1, height() - 1);
    scrolled = std::min(scrolled + 1, height());
  }

  void new_line() {
    drawn = true;
    frame.cursor_column = 1;
    if (frame.cursor_row >= height()) frame.cursor_row = height() - 1;
    if (frame.cursor_row == height() - 1) {
      scroll_window();
    } else {
      ++frame.cursor_row;
    }
  }

  void write_cell(std::uint8_t byte) {
    drawn = true;
    if (frame.cursor_column == width() + 1) new_line();
    frame.at(frame.cursor_row, frame.cursor_column) = byte;
    ++frame.cursor_column;
  }

  void cursor_back() {
    if (frame.cursor_column > 1) {
      --frame.cursor_column;
    } else if (frame.cursor_row > 1) {
      --frame.cursor_row;
      frame.cursor_column = width();
    }
  }

  void put_char(std::uint8_t byte) {
    drawn = true;
    int& row = frame.cursor_row;
    int& column = frame.cursor_column;
    switch (byte) {
      case 0x07: beep(); break;
      case 0x09: do { write_cell(kBlank);
        } while (column != width() + 1 && (column - 1) % kTabStop != 0);
        break;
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
      default: write_cell(byte); break;
    }
  }

  // The last row holds the key numbers 1, 2, ... at the tab stops.
  void clear_screen() {
    blank_rows(1, height());
    if (key_numbers) {
      for (int key = 1; key <= width() / kTabStop; ++key) {
        const std::string number = std::to_string(key);
        for (std::size_t i = 0; i < number.size(); ++i) {
          const int column = (key - 1) * kTabStop + 1 + static_cast<int>(i);
          if (column <= width()) frame.at(height(), column) = static_cast<std::uint8_t>(number[i]);
        }
      }
    }
    frame.cursor_row = 1;
    frame.cursor_column = 1;
    frame.cursor_shape = CursorShape::hidden;
    scrolled = 0;
    drawn = true;
    present();
  }

  void print(std::string_view text, bool end_line) {
    if (print_starts_on_next_row(text.size(), frame.cursor_column, width())) new_line();
    for (const char c : text) put_char(static_cast<std::uint8_t>(c));
    if (end_line) new_line();
    frame.cursor_shape = CursorShape::hidden;
    drawn = true;
    present();
  }
};

ConsoleScreen::ConsoleScreen(const ScreenOptions& options, TerminalSink* terminal, MusicGate& music)
    : impl_(std::make_unique<Impl>(options, terminal, music)) {}

ConsoleScreen::~ConsoleScreen() = default;

void ConsoleScreen::clear_screen() { impl_->clear_screen(); }
void ConsoleScreen::print_text(std::string_view text) { impl_->print(text, false); }
void ConsoleScreen::print_line(std::string_view text) { impl_->print(text, true); }
void ConsoleScreen::beep() { impl_->beep(); }

void ConsoleScreen::put_char(std::uint8_t byte) { impl_->put_char(byte); }
void ConsoleScreen::put_glyph(std::uint8_t byte) { impl_->write_cell(byte); }

void ConsoleScreen::put_text(std::string_view text) {
  for (const char c : text) impl_->put_char(static_cast<std::uint8_t>(c));
}

void ConsoleScreen::new_line() { impl_->new_line(); }
void ConsoleScreen::cursor_back() { impl_->cursor_back(); }
void ConsoleScreen::set_cursor_shape(CursorShape shape) { impl_->frame.cursor_shape = shape; }
void ConsoleScreen::present() { impl_->present(); }

void ConsoleScreen::redraw(int terminal_rows, int terminal_columns) {
  Impl& i = *impl_;
  i.render_options.terminal_rows = std::max(terminal_rows, 0);
  i.render_options.terminal_columns = std::max(terminal_columns, 0);
  i.view = TerminalView{};  // whatever the terminal shows now is unknown
  i.window = window_at_cursor(i.frame.geometry, i.render_options.terminal_rows,
                              i.render_options.terminal_columns, i.frame.cursor_row, i.visible_column());
  i.scrolled = 0;
  i.present();
}

int ConsoleScreen::shell_row() const {
  const Impl& i = *impl_;
  if (!i.drawn) return 0;
  const int top = i.window.top;
  int lowest = i.frame.cursor_column > 1 ? i.frame.cursor_row : top - 1;
  for (int r = top + i.window.rows - 1; r > lowest; --r) {
    const auto row = i.frame.cells.begin() + static_cast<std::ptrdiff_t>(r - 1) * i.width();
    if (std::any_of(row, row + i.width(), [](std::uint8_t c) { return c != kBlank; })) lowest = r;
  }
  const int row = lowest - top + 2;
  return i.frame.cursor_column == 1 && i.frame.cursor_row - top + 1 == row ? 0 : row;
}

ViewWindow ConsoleScreen::view_window() const { return impl_->window; }

void ConsoleScreen::toggle_key_number_flag() { impl_->key_numbers = !impl_->key_numbers; }
bool ConsoleScreen::key_number_flag() const { return impl_->key_numbers; }

bool ConsoleScreen::cursor_in_pending_wrap() const {
  return impl_->frame.cursor_column == impl_->frame.geometry.width + 1;
}

const Geometry& ConsoleScreen::geometry() const { return impl_->frame.geometry; }
int ConsoleScreen::row() const { return impl_->frame.cursor_row; }
int ConsoleScreen::column() const { return impl_->frame.cursor_column; }

std::uint8_t ConsoleScreen::cell(int row, int column) const {
  const Geometry& g = impl_->frame.geometry;
  if (row < 1 || row > g.height || column < 1 || column > g.width) return kBlank;
  return impl_->frame.at(row, column);
}

CursorShape ConsoleScreen::cursor_shape() const { return impl_->frame.cursor_shape; }

}  // namespace tvg
