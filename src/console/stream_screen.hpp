// Console stream mode: standard output is not the console, so the screen
// operations become raw CP437 bytes written into it, unbuffered. There is no
// right edge and no wrap; a stream column (8 bits, from 1) takes the place of
// the cursor column.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/ports.hpp"
#include "console/screen.hpp"

namespace tvg {

class StreamScreen final : public Screen {
 public:
  StreamScreen(StreamSink& stream, MusicGate& music);

  void clear_screen() override;  // writes nothing
  void print_text(std::string_view text) override;
  void print_line(std::string_view text) override;
  void beep() override;  // the bell byte goes into the stream

  void put_char(std::uint8_t byte) override;
  void put_glyph(std::uint8_t byte) override;
  void put_text(std::string_view text) override;
  void new_line() override;
  void cursor_back() override;                        // writes nothing
  void set_cursor_shape(CursorShape shape) override;  // writes nothing
  void present() override;                            // every write went out at once

  void toggle_key_number_flag() override;  // the stream has no key-number row
  bool cursor_in_pending_wrap() const override;
  void resize(int terminal_rows, int terminal_columns) override;  // a stream has no size: nothing

 private:
  // Appends a byte as put_char sends it and moves the stream column.
  void append(std::string& out, std::uint8_t byte);
  void print(std::string_view text, bool end_line);
  void write(std::string_view bytes);

  StreamSink& stream_;
  MusicGate& music_;
  std::uint8_t column_ = 1;  // 8-bit, as the stream mode counts it
};

}  // namespace tvg
