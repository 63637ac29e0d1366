// The line editor: reads keys and edits one input line of up to 255 bytes,
// echoing it through a screen's lower-level operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/keys.hpp"
#include "console/screen.hpp"

namespace tvg {

// What a key does in the editor.
enum class EditAction : std::uint8_t {
  type,        // the key's byte is a typed character
  enter,       // end the line
  insert_off,  // Ctrl-J: nothing but insert mode off
  backspace,
  del,
  left,
  right,
  home,
  end,
  word_left,
  word_right,
  erase_to_end,
  erase_line,
  toggle_insert,
  tab,
  toggle_key_numbers,  // Ctrl-T
  break_key,
  beep,          // beep, nothing else
  nothing,       // no action, no beep (it still ends a typed batch)
  discard,       // the key is dropped as if it had not come
  end_of_input,  // redirected standard input has ended
};

// The key table. `redirected` is true when the key is a byte read from
// redirected standard input rather than a key of the keyboard.
EditAction action_for_key(const Key& key, bool redirected);

class LineEditor {
 public:
  static constexpr std::size_t max_length = 255;
  static constexpr std::size_t max_batch = 16;

  enum class Ending : std::uint8_t {
    enter,         // the line is accepted; the cursor stays where it is
    break_key,     // the cursor is after the typed line
    end_of_input,  // the cursor is after the typed line
  };
  struct Result {
    Ending ending;
    std::string line;
  };

  // `output` sounds the beeps and holds the key-number flag; `echo` shows
  // the line while it is edited (often the same screen), or is null: then no
  // screen operation is made apart from the beep. `redirected`: keys are
  // bytes of redirected standard input (batches end only at 16 characters
  // or a byte that is no typed character).
  LineEditor(Screen& output, Screen* echo, KeySource& keys, bool redirected);

  // Edits one line, starting empty at the cursor, until Enter, the break
  // key or the end of input; a resize meanwhile goes to the output and the
  // echo's screen and leaves the line as it was. The cursor is hidden when
  // it returns.
  Result read_line();

 private:
  void enter_characters(std::string_view characters);
  void flush_batch();
  void act(EditAction action);
  void erase_from(std::size_t first, std::size_t new_edit);
  void move_to(std::size_t position);
  void redraw_from(std::size_t first, std::size_t old_length);
  void show_pending_wrap();
  void back(std::size_t count);
  void hide_cursor();
  void show_cursor_for_wait();
  void beep();

  Screen& output_;
  Screen* echo_;
  KeySource& keys_;
  bool redirected_;
  std::string line_;
  std::string batch_;
  std::size_t edit_ = 0;    // where typed characters go
  std::size_t cursor_ = 0;  // the line position the screen cursor stands on
  bool insert_ = false;
};

}  // namespace tvg
