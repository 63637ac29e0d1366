// Keys as the line input sees them: a byte (character keys, Ctrl-letters,
// Enter 0D, Backspace 08, Tab 09, Esc 1B) or a key without a character,
// each with its modifiers, as the key decoder makes them from the
// terminal's bytes; and the events that come in their place (the break, the
// end of redirected input, a new terminal size) for the input loops to act on.
#pragma once

#include <cstdint>

namespace tvg {

enum class KeyName : std::uint8_t {
  none,
  up,
  down,
  left,
  right,
  home,
  end,
  insert,
  del,
  page_up,
  page_down,
  tab,           // only with a modifier (Shift-Tab); plain Tab is the byte 09
  print_screen,  // Ctrl-PrtSc
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
};

namespace mods {
constexpr std::uint8_t shift = 1;
constexpr std::uint8_t alt = 2;
constexpr std::uint8_t ctrl = 4;
}  // namespace mods

struct Key {
  enum class Kind : std::uint8_t {
    byte,          // `byte` holds the CP437 byte; `mods` may hold alt (Alt-a = byte 'a' + alt)
    named,         // `name` and `mods`
    break_key,     // an interrupt that did not come as a typed byte (SIGINT)
    end_of_input,  // redirected standard input has ended (or failed)
    refused,       // a typed character with no CP437 byte: refused with a beep
    resize,        // the terminal is `rows` x `columns` now, or was taken back after a stop:
                   // for Screen::resize; no key was typed
  };
  Kind kind = Kind::byte;
  std::uint8_t byte = 0;
  KeyName name = KeyName::none;
  std::uint8_t mods = 0;
  int rows = 0;  // resize only
  int columns = 0;

  static constexpr Key of_byte(std::uint8_t b, std::uint8_t m = 0) {
    return {Kind::byte, b, KeyName::none, m};
  }
  static constexpr Key of_name(KeyName n, std::uint8_t m = 0) { return {Kind::named, 0, n, m}; }
  static constexpr Key of_resize(int new_rows, int new_columns) {
    return {Kind::resize, 0, KeyName::none, 0, new_rows, new_columns};
  }
  friend constexpr bool operator==(const Key&, const Key&) = default;
};

// The keyboard (or redirected standard input) as the line input reads it.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits for one key (or one of the events that come as keys); nothing is
  // echoed. May throw TerminationSignal.
  virtual Key read_key() = 0;
  // True when a key can be read without waiting.
  virtual bool key_waiting() = 0;
  // Drops every key that is ready.
  virtual void discard_keys() = 0;
};

}  // namespace tvg
