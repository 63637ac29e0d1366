// The screen of console stream mode: no cells, only the stream column,
// counted as each byte goes out, and each text with its line end written in
// one piece.
#include "console/stream_screen.hpp"

#include "console/fit_rule.hpp"
#include "console/geometry.hpp"

namespace tvg {

StreamScreen::StreamScreen(StreamSink& stream, MusicGate& music) : stream_(stream), music_(music) {}

void StreamScreen::append(std::string& out, std::uint8_t byte) {
  switch (byte) {
    case 0x0A:
    case 0x0D:
      out += "\r\n";
      column_ = 1;
      break;
    case 0x09:
      out += '\t';
      // column_ is 1-based and wraps at 256, so the 0-based column wraps too.
      column_ = static_cast<std::uint8_t>(next_tab_stop(static_cast<std::uint8_t>(column_ - 1)) + 1);
      break;
    case 0x0B:
    case 0x0C:
      out += static_cast<char>(byte);
      column_ = 1;
      break;
    default:
      out += static_cast<char>(byte);
      ++column_;
      break;
  }
}

void StreamScreen::write(std::string_view bytes) {
  if (!bytes.empty()) stream_.write(bytes);
}

// The text and its line end go out in one write.
void StreamScreen::print(std::string_view text, bool end_line) {
  std::string out;
  if (print_starts_on_next_row(text.size(), column_, kStreamWidth)) append(out, 0x0D);
  for (const char c : text) append(out, static_cast<std::uint8_t>(c));
  if (end_line) append(out, 0x0D);
  write(out);
}

void StreamScreen::clear_screen() {}
void StreamScreen::print_text(std::string_view text) { print(text, false); }
void StreamScreen::print_line(std::string_view text) { print(text, true); }

void StreamScreen::beep() {
  music_.wait_while_music_busy();
  write("\a");
}

void StreamScreen::put_char(std::uint8_t byte) {
  std::string out;
  append(out, byte);
  write(out);
}

void StreamScreen::put_glyph(std::uint8_t byte) {
  const char glyph = static_cast<char>(byte);
  write(std::string_view(&glyph, 1));
  ++column_;
}

void StreamScreen::put_text(std::string_view text) {
  std::string out;
  for (const char c : text) append(out, static_cast<std::uint8_t>(c));
  write(out);
}

void StreamScreen::new_line() { put_char(0x0D); }
void StreamScreen::cursor_back() {}
void StreamScreen::set_cursor_shape(CursorShape /*shape*/) {}
void StreamScreen::present() {}
void StreamScreen::toggle_key_number_flag() {}
bool StreamScreen::cursor_in_pending_wrap() const { return false; }
void StreamScreen::resize(int /*terminal_rows*/, int /*terminal_columns*/) {}

}  // namespace tvg
