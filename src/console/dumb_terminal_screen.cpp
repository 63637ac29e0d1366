// The dumb terminal's screen: the row written since the last line end, as
// the model has it and as the terminal shows it; present() sends the glyphs,
// backspaces and carriage returns that make the second the first. There is
// no right edge, as in console stream mode (stream_screen.cpp); the console's
// cells are console_screen.cpp's.
#include "console/dumb_terminal_screen.hpp"

#include "console/fit_rule.hpp"
#include "console/geometry.hpp"
#include "console/render.hpp"

namespace tvg {
namespace {

constexpr std::uint16_t kNotShown = 0x100;  // a cell the terminal's row does not have yet

}  // namespace

DumbTerminalScreen::DumbTerminalScreen(TerminalSink& terminal, MusicGate& music, bool utf8)
    : terminal_(terminal), music_(music), utf8_(utf8) {}

void DumbTerminalScreen::write_cell(std::uint8_t byte) {
  if (column_ == row_.size()) {
    row_.push_back(byte);
  } else {
    row_[column_] = byte;
  }
  ++column_;
}

// Back with BS, or from the row's start after CR when rewriting the cells
// before the target is shorter; forward by writing the cells passed again.
// Every cell passed is shown as the model has it.
void DumbTerminalScreen::move_shown_cursor_to(std::size_t column) {
  if (column < shown_column_) {
    std::string rewrite = "\r";
    for (std::size_t c = 0; c < column; ++c) append_glyph(rewrite, row_[c], utf8_);
    const std::size_t backspaces = shown_column_ - column;
    if (rewrite.size() < backspaces) {
      pending_ += rewrite;
    } else {
      pending_.append(backspaces, '\b');
    }
  } else {
    for (std::size_t c = shown_column_; c < column; ++c) append_glyph(pending_, row_[c], utf8_);
  }
  shown_column_ = column;
}

void DumbTerminalScreen::catch_up() {
  // The row only grows: its cells are overwritten or added, never removed.
  shown_.resize(row_.size(), kNotShown);
  std::size_t first = 0;
  while (first < row_.size() && shown_[first] == row_[first]) ++first;
  if (first < row_.size()) {
    std::size_t last = row_.size();
    while (shown_[last - 1] == row_[last - 1]) --last;
    move_shown_cursor_to(first);
    for (std::size_t c = first; c < last; ++c) {
      append_glyph(pending_, row_[c], utf8_);
      shown_[c] = row_[c];
    }
    shown_column_ = last;
  }
  move_shown_cursor_to(column_);
}

void DumbTerminalScreen::present() {
  catch_up();
  if (pending_.empty()) return;
  terminal_.write(pending_);
  pending_.clear();
}

void DumbTerminalScreen::beep() {
  present();  // the bell sounds after what was written before it
  music_.wait_while_music_busy();
  terminal_.write("\a");
}

void DumbTerminalScreen::new_line() {
  catch_up();
  pending_ += "\r\n";
  row_.clear();
  shown_.clear();
  column_ = 0;
  shown_column_ = 0;
}

void DumbTerminalScreen::put_char(std::uint8_t byte) {
  switch (byte) {
    case 0x07: beep(); break;
    case 0x09: do { write_cell(0x20);
      } while (column_ % kTabStop != 0);
      break;
    // A line end; the cursor cannot go home, so 0B and 0C start a new line
    // too, which puts it in column 1 as they do.
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D: new_line(); break;
    case 0x1C:
      if (column_ < row_.size()) ++column_;
      break;
    case 0x1D: cursor_back(); break;
    case 0x1E:
    case 0x1F: break;  // there is no other row to go to
    default: write_cell(byte); break;
  }
}

void DumbTerminalScreen::print(std::string_view text, bool end_line) {
  if (print_starts_on_next_row(text.size(), column(), kStreamWidth)) new_line();
  put_text(text);
  if (end_line) new_line();
  present();
}

void DumbTerminalScreen::clear_screen() {}
void DumbTerminalScreen::print_text(std::string_view text) { print(text, false); }
void DumbTerminalScreen::print_line(std::string_view text) { print(text, true); }
void DumbTerminalScreen::put_glyph(std::uint8_t byte) { write_cell(byte); }

void DumbTerminalScreen::put_text(std::string_view text) {
  for (const char c : text) put_char(static_cast<std::uint8_t>(c));
}

void DumbTerminalScreen::cursor_back() {
  if (column_ > 0) --column_;
}

void DumbTerminalScreen::set_cursor_shape(CursorShape /*shape*/) {}
void DumbTerminalScreen::toggle_key_number_flag() {}
bool DumbTerminalScreen::cursor_in_pending_wrap() const { return false; }
int DumbTerminalScreen::column() const { return static_cast<int>(column_) + 1; }

}  // namespace tvg
