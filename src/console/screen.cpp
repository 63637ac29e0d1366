// The screen model: a frame of CP437 cells with the cursor and its pending
// wrap, the text window's scrolling and the control bytes, plus the stream
// column of console stream mode. The renderer (render.cpp) turns frames into
// terminal bytes; the platform owns the terminal and the streams behind the sinks.
#include "console/screen.hpp"

#include <algorithm>
#include <string>

#include "console/render.hpp"

namespace tvg {
namespace {

// Keeps the console's contents as cells plus a cursor and shows them by handing the difference
// from the terminal's last known state to the terminal sink. Public operations change the frame
// through Impl; printing, clearing and the bell then call present() themselves, while the other
// operations that change the frame leave that to the caller. The frame, the view and the scroll
// count belong together: a render consumes the count and brings the view up to date. In stream
// mode the lower-level operations bypass the frame and send bytes to the stream, unless the echo
// is routed to the screen.
constexpr std::uint8_t kBlank = 0x20;
constexpr int kStreamWidth = 80;  // the fit rule's width in console stream mode
// A text of 256 bytes or more never counts as fitting, however wide the console is.
constexpr std::size_t kFitLimit = 256;

// Width and height are settled separately, so 100 by 0 keeps its width of 100. A height of 1
// becomes 2, which leaves a text window of one row.
Geometry usable(Geometry g) {
  // A size of 0 is a terminal that could not tell: the standard console.
  // A text window needs at least one row above the last row.
  const Geometry standard;
  return Geometry{g.width > 0 ? g.width : standard.width,
                  g.height > 0 ? std::max(g.height, 2) : standard.height};
}

RenderOptions render_options_of(const ScreenOptions& o) {
  RenderOptions r;
  r.utf8 = o.utf8;
  r.cursor_shapes = o.cursor_shapes;
  r.erase_fills_background = o.erase_fills_background;
  r.terminal_rows = o.terminal_rows;
  r.terminal_columns = o.terminal_columns;
  return r;
}

}  // namespace

struct Screen::Impl {
  Impl(const ScreenOptions& o, TerminalSink* t, StreamSink* s, MusicGate& m)
      : options(o),
        terminal(t),
        stream(s),
        music(m),
        frame(usable(o.geometry)),
        render_options(render_options_of(o)) {
    // The options then agree with the frame even when the caller passed a size of 0.
    options.geometry = frame.geometry;
  }

  ScreenOptions options;
  // Neither sink is owned here and either may be null: output for it is then dropped, while the
  // cells and the stream column are still kept up.
  TerminalSink* terminal;
  StreamSink* stream;
  MusicGate& music;
  Frame frame;
  RenderOptions render_options;
  TerminalView view;
  int scrolled = 0;                // text-window scrolls since the last present
  std::uint8_t stream_column = 1;  // 8-bit, as the stream mode counts it
  bool echo_to_screen = false;
  bool key_numbers = false;
  bool drawn = false;  // the model has anything to show (stream mode: an echo)

  int width() const { return frame.geometry.width; }
  int height() const { return frame.geometry.height; }
  // Where the lower-level operations go: the stream, unless the echo is routed to the screen.
  bool to_stream() const { return options.stream_mode && !echo_to_screen; }

  // In stream mode the terminal stays untouched until something has been drawn. The scroll count
  // is relative to the view, so it restarts at 0 once render() has updated that view, even if no
  // bytes came out.
  void present() {
    if (terminal == nullptr || (options.stream_mode && !drawn)) return;
    std::string bytes = render(view, frame, scrolled, render_options);
    scrolled = 0;
    if (!bytes.empty()) terminal->write(bytes);
  }

  void beep() {
    if (options.stream_mode) {
      // The bell byte itself goes to the stream even when the echo is on the screen; only the
      // pending drawing is shown first.
      if (echo_to_screen) present();
      music.wait_while_music_busy();
      if (stream != nullptr) stream->write("\a");
      return;
    }
    present();  // the bell sounds after what was drawn before it
    music.wait_while_music_busy();
    if (terminal != nullptr) terminal->write("\a");
  }

  // --- the model ---

  void blank_rows(int first, int last) {
    std::fill(frame.cells.begin() + static_cast<std::ptrdiff_t>(first - 1) * width(),
              frame.cells.begin() + static_cast<std::ptrdiff_t>(last) * width(), kBlank);
  }

  void scroll_window() {
    const auto row_at = [&](int r) {
      return frame.cells.begin() + static_cast<std::ptrdiff_t>(r - 1) * width();
    };
    // The source ends before row H, so the last row never scrolls. Copying forwards over the
    // overlap works because the destination lies before the source.
    std::copy(row_at(2), row_at(height()), row_at(1));
    blank_rows(height() - 1, height() - 1);
    // After H-1 scrolls no old row is left in the window, so counting beyond H would tell the
    // renderer nothing more.
    scrolled = std::min(scrolled + 1, height());
  }

  void new_line() {
    drawn = true;
    frame.cursor_column = 1;
    // A cursor on the last row is treated as if on the row above it. With 25 rows, a new line from
    // row 24 or 25 scrolls rows 1 to 24 and ends on row 24.
    if (frame.cursor_row >= height()) frame.cursor_row = height() - 1;
    if (frame.cursor_row == height() - 1) {
      scroll_window();
    } else {
      ++frame.cursor_row;
    }
  }

  // The wrap is put off until the next byte: filling column 80 of 80 leaves the cursor at 81, and
  // only another write moves down. Filling the bottom row of the window therefore does not scroll
  // it yet.
  void write_cell(std::uint8_t byte) {
    drawn = true;
    if (frame.cursor_column == width() + 1) new_line();
    frame.at(frame.cursor_row, frame.cursor_column) = byte;
    ++frame.cursor_column;
  }

  // From the pending wrap at W+1 this steps to W, and from column 1 to the end of the row above.
  // At row 1, column 1 it does nothing.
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
      // At least one blank is written, then more up to the next tab stop or the right edge: from
      // column 1 eight blanks lead to column 9. From a pending wrap the first blank lands on the
      // next row.
      case 0x09: do { write_cell(kBlank);
        } while (column != width() + 1 && (column - 1) % 8 != 0);
        break;
      case 0x0A:
      case 0x0D: new_line(); break;
      case 0x0B:
        row = 1;
        column = 1;
        break;
      case 0x0C:
        // The last row lies outside the text window and keeps its contents, unlike in
        // clear_screen().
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

  void clear_screen() {
    blank_rows(1, height());
    if (key_numbers) {
      // Each number starts an eight-column field: at width 80, keys 1 to 10 start at columns 1, 9
      // and so on to 73.
      for (int key = 1; key <= width() / 8; ++key) {
        const std::string number = std::to_string(key);
        for (std::size_t i = 0; i < number.size(); ++i) {
          const int column = (key - 1) * 8 + 1 + static_cast<int>(i);
          if (column <= width()) frame.at(height(), column) = static_cast<std::uint8_t>(number[i]);
        }
      }
    }
    frame.cursor_row = 1;
    frame.cursor_column = 1;
    frame.cursor_shape = CursorShape::hidden;
    scrolled = 0;
    drawn = true;
  }

  // --- console stream mode ---

  void stream_char(std::string& out, std::uint8_t byte) {
    switch (byte) {
      case 0x0A:
      case 0x0D:
        out += "\r\n";
        stream_column = 1;
        break;
      case 0x09:
        out += '\t';
        // Moves to the next column of the form 8n+1: from 1 or 8 to 9, from 9 to 17.
        stream_column = static_cast<std::uint8_t>(((stream_column + 7) & ~7) + 1);
        break;
      case 0x0B:
      case 0x0C:
        out += static_cast<char>(byte);
        stream_column = 1;
        break;
      default:
        out += static_cast<char>(byte);
        ++stream_column;
        break;
    }
  }

  void stream_write(const std::string& bytes) const {
    if (stream != nullptr && !bytes.empty()) stream->write(bytes);
  }

  void print(std::string_view text, bool end_line) {
    // This tests the mode rather than to_stream(), so printed text goes to the stream even while
    // the echo is routed to the screen.
    if (options.stream_mode) {
      std::string out;
      const bool fits =
          text.size() < kFitLimit && static_cast<int>(text.size()) <= kStreamWidth - (stream_column - 1);
      // At column 1 a long text starts where it is, since a line end would only add an empty line.
      if (!fits && stream_column != 1) stream_char(out, 0x0D);
      for (const char c : text) stream_char(out, static_cast<std::uint8_t>(c));
      if (end_line) stream_char(out, 0x0D);
      stream_write(out);
      return;
    }
    const bool fits =
        text.size() < kFitLimit && static_cast<int>(text.size()) <= width() - (frame.cursor_column - 1);
    // With width 80 and the cursor at column 71, ten bytes still fit and leave the wrap pending;
    // eleven start on the next row. Control bytes count as one column each here, whatever they do
    // afterwards.
    if (!fits && frame.cursor_column != 1) new_line();
    for (const char c : text) put_char(static_cast<std::uint8_t>(c));
    if (end_line) new_line();
    frame.cursor_shape = CursorShape::hidden;
    drawn = true;
    present();
  }
};

// cppcheck-suppress passedByValue ; a small trivially copyable record, the interface takes it by value
Screen::Screen(ScreenOptions options, TerminalSink* terminal, StreamSink* stream, MusicGate& music)
    : impl_(std::make_unique<Impl>(options, terminal, stream, music)) {}

// Defined here because destroying the unique_ptr needs Impl to be a complete type.
Screen::~Screen() = default;

void Screen::clear_screen() {
  if (impl_->options.stream_mode) return;
  impl_->clear_screen();
  impl_->present();
}

void Screen::print_text(std::string_view text) { impl_->print(text, false); }
void Screen::print_line(std::string_view text) { impl_->print(text, true); }
void Screen::beep() { impl_->beep(); }

void Screen::put_char(std::uint8_t byte) {
  if (impl_->to_stream()) {
    std::string out;
    impl_->stream_char(out, byte);
    impl_->stream_write(out);
    return;
  }
  impl_->put_char(byte);
}

// Skips the control-byte handling, so 0x0D fills a cell here instead of ending the line.
void Screen::put_glyph(std::uint8_t byte) {
  if (impl_->to_stream()) {
    impl_->stream_write(std::string(1, static_cast<char>(byte)));
    ++impl_->stream_column;
    return;
  }
  impl_->write_cell(byte);
}

void Screen::put_text(std::string_view text) {
  if (impl_->to_stream()) {
    std::string out;
    for (const char c : text) impl_->stream_char(out, static_cast<std::uint8_t>(c));
    impl_->stream_write(out);
    return;
  }
  for (const char c : text) impl_->put_char(static_cast<std::uint8_t>(c));
}

void Screen::new_line() {
  if (impl_->to_stream()) {
    std::string out;
    impl_->stream_char(out, 0x0D);
    impl_->stream_write(out);
    return;
  }
  impl_->new_line();
}

void Screen::cursor_back() {
  if (impl_->to_stream()) return;
  impl_->cursor_back();
}

void Screen::set_cursor_shape(CursorShape shape) {
  if (impl_->to_stream()) return;
  impl_->frame.cursor_shape = shape;
}

void Screen::present() { impl_->present(); }

void Screen::redraw(int terminal_rows, int terminal_columns) {
  impl_->render_options.terminal_rows = std::max(terminal_rows, 0);
  impl_->render_options.terminal_columns = std::max(terminal_columns, 0);
  // The scroll count has to go with the view, as it counts from what that view showed.
  impl_->view = TerminalView{};  // whatever the terminal shows now is unknown
  impl_->scrolled = 0;
  impl_->present();
}

// Has an effect in stream mode only; otherwise the operations go to the screen anyway.
void Screen::set_echo_to_screen(bool on) { impl_->echo_to_screen = on; }

// The last row stays as it is until the next clear_screen().
void Screen::toggle_key_number_flag() { impl_->key_numbers = !impl_->key_numbers; }
bool Screen::key_number_flag() const { return impl_->key_numbers; }

const Geometry& Screen::geometry() const { return impl_->frame.geometry; }
bool Screen::stream_mode() const { return impl_->options.stream_mode; }
int Screen::row() const { return impl_->frame.cursor_row; }

// On the screen this can be W+1, while a wrap is pending.
int Screen::column() const { return impl_->to_stream() ? impl_->stream_column : impl_->frame.cursor_column; }

// Frame::at does no range check, so positions outside the frame are answered here as blank.
std::uint8_t Screen::cell(int row, int column) const {
  const Geometry& g = impl_->frame.geometry;
  if (row < 1 || row > g.height || column < 1 || column > g.width) return kBlank;
  return impl_->frame.at(row, column);
}

CursorShape Screen::cursor_shape() const { return impl_->frame.cursor_shape; }

}  // namespace tvg
