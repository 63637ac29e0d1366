// The dumb terminal's screen: the row since the last line end as the model
// has it and as the terminal's physical row shows it (a window around the
// cursor while a row wider than the terminal is edited, the whole row when
// printed or ended); present() sends the glyphs, BS and CR between the two.
#include "console/dumb_terminal_screen.hpp"

#include <algorithm>
#include <utility>

#include "console/fit_rule.hpp"
#include "console/geometry.hpp"
#include "console/render.hpp"

namespace tvg {
namespace {

constexpr std::uint16_t kNotShown = 0x100;  // a cell the physical row does not have yet
constexpr std::uint8_t kBlank = 0x20;

}  // namespace

DumbTerminalScreen::DumbTerminalScreen(TerminalSink& terminal, MusicGate& music, TerminalEncoding encoding,
                                       int columns)
    : terminal_(terminal),
      music_(music),
      encoding_(std::move(encoding)),
      columns_(columns > 0 ? static_cast<std::size_t>(columns) : 0) {}

void DumbTerminalScreen::write_cell(std::uint8_t byte) {
  if (column_ == row_.size()) {
    row_.push_back(byte);
  } else {
    row_[column_] = byte;
  }
  ++column_;
}

// The physical row shows the row from start_ while it fits with the cursor
// after it; else the width less one cells from window_, which moves only
// when the cursor leaves them, and then so that the cursor stands in their
// middle. The last column is never written: a terminal that wraps at once
// would leave the row.
void DumbTerminalScreen::choose_window() {
  if (columns_ == 0 || row_.size() - start_ < columns_) {
    windowed_ = false;
    window_ = start_;
    return;
  }
  const std::size_t room = columns_ - 1;
  if (!windowed_ || column_ < window_ || column_ >= window_ + room) {
    std::size_t first = column_ > room / 2 ? column_ - room / 2 : 0;
    const std::size_t last_first = row_.size() + 1 > room ? row_.size() + 1 - room : 0;
    window_ = std::max(std::min(first, last_first), start_);
  }
  windowed_ = true;
}

std::size_t DumbTerminalScreen::target_size() const {
  return windowed_ ? columns_ - 1 : row_.size() - start_;
}

// A cell past the row's end is a blank: it covers what a wider window showed.
std::uint16_t DumbTerminalScreen::target(std::size_t physical) const {
  const std::size_t at = window_ + physical;
  return physical < target_size() && at < row_.size() ? row_[at] : kBlank;
}

// Back with BS, or from the row's start after CR when rewriting the cells
// before the target is shorter (a window: CR always); forward by writing
// the cells passed again. Every cell passed is shown as the model has it.
void DumbTerminalScreen::move_shown_cursor_to(std::size_t physical) {
  if (physical < shown_column_) {
    std::string rewrite = "\r";
    for (std::size_t c = 0; c < physical; ++c)
      append_glyph(rewrite, static_cast<std::uint8_t>(target(c)), encoding_.glyphs());
    const std::size_t backspaces = shown_column_ - physical;
    if (windowed_ || rewrite.size() < backspaces) {
      pending_ += rewrite;
    } else {
      pending_.append(backspaces, '\b');
    }
  } else {
    for (std::size_t c = shown_column_; c < physical; ++c) {
      append_glyph(pending_, static_cast<std::uint8_t>(target(c)), encoding_.glyphs());
    }
  }
  shown_column_ = physical;
}

void DumbTerminalScreen::catch_up() {
  choose_window();
  const std::size_t n = std::max(target_size(), shown_.size());
  shown_.resize(n, kNotShown);
  std::size_t first = 0;
  while (first < n && shown_[first] == target(first)) ++first;
  if (first < n) {
    std::size_t last = n;
    while (shown_[last - 1] == target(last - 1)) --last;
    move_shown_cursor_to(first);
    for (std::size_t c = first; c < last; ++c) {
      append_glyph(pending_, static_cast<std::uint8_t>(target(c)), encoding_.glyphs());
      shown_[c] = target(c);
    }
    shown_column_ = last;
  }
  move_shown_cursor_to(column_ >= window_ ? column_ - window_ : 0);
}

void DumbTerminalScreen::write_whole() {
  if (columns_ == 0) {
    catch_up();  // no edge: the row as it grows
    return;
  }
  choose_window();
  if (!windowed_) {
    catch_up();  // it fits
    return;
  }
  // From the physical row's start: the terminal wraps the row at its width
  // and its cursor ends on the last row reached.
  if (shown_column_ != 0) pending_ += '\r';
  for (std::size_t c = start_; c < row_.size(); ++c) append_glyph(pending_, row_[c], encoding_.glyphs());
  start_ += (row_.size() - start_) / columns_ * columns_;
  window_ = start_;
  windowed_ = false;
  shown_.assign(row_.begin() + static_cast<std::ptrdiff_t>(start_), row_.end());
  shown_column_ = row_.size() - start_;
  if (column_ >= start_) move_shown_cursor_to(column_ - start_);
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
  write_whole();  // the accepted line in full
  pending_ += "\r\n";
  row_.clear();
  shown_.clear();
  column_ = 0;
  start_ = 0;
  window_ = 0;
  windowed_ = false;
  shown_column_ = 0;
}

void DumbTerminalScreen::put_char(std::uint8_t byte) {
  switch (byte) {
    case 0x07: beep(); break;
    case 0x09:
      for (const std::size_t stop = next_tab_stop(column_); column_ < stop;) write_cell(kBlank);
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
  write_whole();  // printed text is shown whole, never as a window
  if (!pending_.empty()) {
    terminal_.write(pending_);
    pending_.clear();
  }
}

void DumbTerminalScreen::resize(int /*terminal_rows*/, int terminal_columns) {
  columns_ = terminal_columns > 0 ? static_cast<std::size_t>(terminal_columns) : 0;
  // What the physical row shows now is the terminal's business: from its
  // start again, over the cells the new width has.
  pending_ += '\r';
  shown_.assign(columns_ == 0 ? shown_.size() : std::min(shown_.size(), columns_ - 1), kNotShown);
  shown_column_ = 0;
  windowed_ = false;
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
