// The line editor's state: the line bytes, the edit position, the position
// the screen cursor stands on, insert mode and the typed batch. Keys become
// actions through the tables below; the screen only moves relatively
// (put_glyph forward, cursor_back), so scrolling during editing is harmless.
#include "console/line_editor.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <utility>

#include "console/geometry.hpp"

namespace tvg {
namespace {

struct ByteRow {
  std::uint8_t byte;
  EditAction action;
};

// Bytes below 20 that are not typed characters. Every other byte is typed,
// apart from FD and 1A (see action_for_key).
constexpr std::array kControlBytes{
    ByteRow{0x00, EditAction::beep},  // Ctrl-2
    ByteRow{0x02, EditAction::word_left},
    ByteRow{0x03, EditAction::break_key},
    ByteRow{0x05, EditAction::erase_to_end},
    ByteRow{0x06, EditAction::word_right},
    ByteRow{0x07, EditAction::beep},
    ByteRow{0x08, EditAction::backspace},
    ByteRow{0x09, EditAction::tab},
    ByteRow{0x0A, EditAction::insert_off},
    ByteRow{0x0B, EditAction::home},
    ByteRow{0x0C, EditAction::beep},
    ByteRow{0x0D, EditAction::enter},
    ByteRow{0x0E, EditAction::end},
    ByteRow{0x12, EditAction::toggle_insert},
    ByteRow{0x14, EditAction::toggle_key_numbers},
    ByteRow{0x15, EditAction::erase_line},
    ByteRow{0x1A, EditAction::discard},  // Ctrl-Z would end the answer file early
    ByteRow{0x1B, EditAction::erase_line},
    ByteRow{0x1C, EditAction::right},
    ByteRow{0x1D, EditAction::left},
    ByteRow{0x1E, EditAction::beep},
    ByteRow{0x1F, EditAction::beep},
};

struct NamedRow {
  KeyName name;
  std::uint8_t mods;  // exact, after Shift is dropped from the navigation keys
  EditAction action;
};

constexpr std::array kNamedKeys{
    NamedRow{KeyName::left, 0, EditAction::left},
    NamedRow{KeyName::left, mods::ctrl, EditAction::word_left},
    NamedRow{KeyName::right, 0, EditAction::right},
    NamedRow{KeyName::right, mods::ctrl, EditAction::word_right},
    NamedRow{KeyName::home, 0, EditAction::home},
    NamedRow{KeyName::home, mods::ctrl, EditAction::beep},
    NamedRow{KeyName::end, 0, EditAction::end},
    NamedRow{KeyName::end, mods::ctrl, EditAction::erase_to_end},
    NamedRow{KeyName::insert, 0, EditAction::toggle_insert},
    NamedRow{KeyName::del, 0, EditAction::del},
    NamedRow{KeyName::up, 0, EditAction::beep},
    NamedRow{KeyName::down, 0, EditAction::beep},
    NamedRow{KeyName::page_up, 0, EditAction::beep},
    NamedRow{KeyName::page_up, mods::ctrl, EditAction::beep},
    NamedRow{KeyName::page_down, 0, EditAction::beep},
    NamedRow{KeyName::page_down, mods::ctrl, EditAction::beep},
    NamedRow{KeyName::tab, mods::shift, EditAction::beep},
    NamedRow{KeyName::print_screen, mods::ctrl, EditAction::beep},
};

bool is_function_key(KeyName name) { return name >= KeyName::f1 && name <= KeyName::f12; }

bool is_word_byte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

EditAction action_for_byte(std::uint8_t byte, bool redirected) {
  if (redirected) {
    if (byte == 0x0A) return EditAction::discard;  // a line ends only with 0D
    if (byte == 0xFD) return EditAction::type;
  } else if (byte == 0xFD) {
    return EditAction::discard;
  }
  const auto* row = std::find_if(kControlBytes.begin(), kControlBytes.end(),
                                 [byte](const ByteRow& r) { return r.byte == byte; });
  return row != kControlBytes.end() ? row->action : EditAction::type;
}

EditAction action_for_alt_byte(std::uint8_t byte) {
  const bool digit = byte >= '0' && byte <= '9';
  const bool letter = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
  return digit || letter || byte == '-' || byte == '=' ? EditAction::beep : EditAction::nothing;
}

EditAction action_for_named(KeyName name, std::uint8_t modifiers) {
  if (is_function_key(name)) return modifiers == 0 ? EditAction::nothing : EditAction::beep;
  // Shift changes nothing on the navigation keys (Shift-Tab is its own row).
  const std::uint8_t effective =
      name == KeyName::tab ? modifiers : static_cast<std::uint8_t>(modifiers & ~mods::shift);
  const auto* row = std::find_if(kNamedKeys.begin(), kNamedKeys.end(),
                                 [&](const NamedRow& r) { return r.name == name && r.mods == effective; });
  return row != kNamedKeys.end() ? row->action : EditAction::nothing;
}

// The actions that switch insert mode off before they act.
bool ends_insert_mode(EditAction action) {
  switch (action) {
    case EditAction::enter:
    case EditAction::insert_off:
    case EditAction::left:
    case EditAction::right:
    case EditAction::home:
    case EditAction::end:
    case EditAction::word_left:
    case EditAction::word_right:
    case EditAction::erase_to_end:
    case EditAction::erase_line: return true;
    default: return false;
  }
}

}  // namespace

EditAction action_for_key(const Key& key, bool redirected) {
  switch (key.kind) {
    case Key::Kind::break_key: return EditAction::break_key;
    case Key::Kind::end_of_input: return EditAction::end_of_input;
    case Key::Kind::refused: return EditAction::beep;
    case Key::Kind::resize: return EditAction::nothing;  // no key: read_line hands it to the screens
    case Key::Kind::named: return action_for_named(key.name, key.mods);
    case Key::Kind::byte:
      if ((key.mods & mods::alt) != 0) return action_for_alt_byte(key.byte);
      return action_for_byte(key.byte, redirected);
  }
  return EditAction::nothing;
}

LineEditor::LineEditor(Screen& output, Screen* echo, KeySource& keys, bool redirected)
    : output_(output), echo_(echo), keys_(keys), redirected_(redirected) {
  batch_.reserve(max_batch);
}

LineEditor::Result LineEditor::read_line() {
  line_.clear();
  line_.reserve(max_length);  // the line is handed over at the end
  batch_.clear();
  edit_ = 0;
  cursor_ = 0;
  insert_ = false;
  show_pending_wrap();

  for (;;) {
    // Redirected input batches by count alone; the keyboard while keys wait.
    const bool waiting = (echo_ != nullptr || !redirected_) && keys_.key_waiting();
    if (!batch_.empty() && (batch_.size() == max_batch || (!redirected_ && !waiting))) flush_batch();
    if (echo_ != nullptr && !waiting) show_cursor_for_wait();
    // The cursor stays as shown until the echo changes (hide_cursor), so a
    // key that only beeps sends the bell alone.
    const Key key = keys_.read_key();
    if (key.kind == Key::Kind::resize) {
      // Drawn again as it stands, a typed batch still held.
      output_.resize(key.rows, key.columns);
      if (echo_ != nullptr && echo_ != &output_) echo_->resize(key.rows, key.columns);
      continue;
    }

    const EditAction action = action_for_key(key, redirected_);
    if (action == EditAction::type) {
      batch_.push_back(static_cast<char>(key.byte));
      continue;
    }
    if (action == EditAction::discard) continue;
    flush_batch();

    if (ends_insert_mode(action)) insert_ = false;
    switch (action) {
      case EditAction::enter: hide_cursor(); return {Ending::enter, std::move(line_)};
      case EditAction::break_key:
      case EditAction::end_of_input:
        // The cursor goes after the typed text, where the program's end
        // writes what follows; no pending-wrap adjustment is wanted here.
        hide_cursor();
        if (echo_ != nullptr) {
          for (; cursor_ < line_.size(); ++cursor_) {
            echo_->put_glyph(static_cast<std::uint8_t>(line_[cursor_]));
          }
        }
        edit_ = line_.size();
        return {action == EditAction::break_key ? Ending::break_key : Ending::end_of_input, std::move(line_)};
      default: act(action); break;
    }
  }
}

void LineEditor::act(EditAction action) {
  switch (action) {
    case EditAction::backspace:
      if (edit_ > 0) {
        erase_from(edit_ - 1, edit_ - 1);
      } else if (!line_.empty()) {
        erase_from(0, 0);
      }
      break;
    case EditAction::del:
      if (edit_ < line_.size()) erase_from(edit_, edit_);
      break;
    case EditAction::left:
      if (edit_ > 0) move_to(edit_ - 1);
      break;
    case EditAction::right:
      if (edit_ < line_.size())
        move_to(edit_ + 1);
      else
        enter_characters(" ");
      break;
    case EditAction::home: move_to(0); break;
    case EditAction::end: move_to(line_.size()); break;
    case EditAction::word_left: {
      std::size_t p = edit_;
      while (p > 0 && !is_word_byte(line_[p - 1])) --p;
      while (p > 0 && is_word_byte(line_[p - 1])) --p;
      move_to(p);
      break;
    }
    case EditAction::word_right: {
      std::size_t p = edit_;
      while (p < line_.size() && is_word_byte(line_[p])) ++p;
      while (p < line_.size() && !is_word_byte(line_[p])) ++p;
      move_to(p);
      break;
    }
    case EditAction::erase_to_end:
      if (edit_ < line_.size()) {
        const std::size_t old_length = line_.size();
        line_.resize(edit_);
        redraw_from(edit_, old_length);
      }
      break;
    case EditAction::erase_line:
      if (!line_.empty()) {
        const std::size_t old_length = line_.size();
        line_.clear();
        edit_ = 0;
        redraw_from(0, old_length);
      }
      break;
    case EditAction::toggle_insert: insert_ = !insert_; break;
    case EditAction::tab: enter_characters(std::string(next_tab_stop(edit_) - edit_, ' ')); break;
    case EditAction::toggle_key_numbers: output_.toggle_key_number_flag(); break;
    case EditAction::beep: beep(); break;
    default:  // insert_off (already done), nothing
      break;
  }
}

// Removes the byte at `first` and redraws; the edit position becomes `new_edit`.
void LineEditor::erase_from(std::size_t first, std::size_t new_edit) {
  const std::size_t old_length = line_.size();
  line_.erase(first, 1);
  edit_ = new_edit;
  redraw_from(first, old_length);
}

void LineEditor::enter_characters(std::string_view characters) {
  if (characters.empty()) return;
  const std::size_t length = line_.size();
  const std::size_t new_length =
      insert_ ? length + characters.size() : std::max(length, edit_ + characters.size());
  if (new_length > max_length) {
    beep();
    return;
  }
  const std::size_t first = edit_;
  if (insert_) {
    line_.insert(edit_, characters);
  } else {
    line_.replace(edit_, std::min(characters.size(), length - edit_), characters);
  }
  edit_ += characters.size();
  redraw_from(first, length);
}

void LineEditor::flush_batch() {
  if (batch_.empty()) return;
  enter_characters(batch_);
  batch_.clear();
}

// Redraws the line from `first` (at or before the cursor) to its end, blanks
// the cells it no longer covers and puts the cursor on the edit position.
void LineEditor::redraw_from(std::size_t first, std::size_t old_length) {
  if (echo_ == nullptr) {
    cursor_ = edit_;
    return;
  }
  assert(first <= cursor_);
  hide_cursor();
  back(cursor_ - first);
  for (std::size_t p = first; p < line_.size(); ++p) {
    echo_->put_glyph(static_cast<std::uint8_t>(line_[p]));
  }
  const std::size_t shrunk = old_length > line_.size() ? old_length - line_.size() : 0;
  for (std::size_t i = 0; i < shrunk; ++i) echo_->put_glyph(' ');
  back(shrunk);
  back(line_.size() - edit_);
  cursor_ = edit_;
  show_pending_wrap();
}

// Moves the edit position, and the cursor with it: back with cursor_back,
// forward by writing the characters passed again.
void LineEditor::move_to(std::size_t position) {
  edit_ = position;
  if (echo_ == nullptr) {
    cursor_ = position;
    return;
  }
  hide_cursor();
  if (position < cursor_) {
    back(cursor_ - position);
  } else {
    for (std::size_t p = cursor_; p < position; ++p) {
      echo_->put_glyph(static_cast<std::uint8_t>(line_[p]));
    }
  }
  cursor_ = position;
  show_pending_wrap();
}

// A cursor left in the pending wrap would show on the row's last cell: the
// character at the edit position (or a blank) is written and the cursor
// moved back, so that it stands at the start of the next row.
void LineEditor::show_pending_wrap() {
  if (echo_ == nullptr || !echo_->cursor_in_pending_wrap()) return;
  hide_cursor();
  echo_->put_glyph(edit_ < line_.size() ? static_cast<std::uint8_t>(line_[edit_]) : ' ');
  echo_->cursor_back();
}

void LineEditor::back(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) echo_->cursor_back();
}

// Every change of the echo is drawn with the cursor hidden.
void LineEditor::hide_cursor() {
  if (echo_ != nullptr) echo_->set_cursor_shape(CursorShape::hidden);
}

void LineEditor::show_cursor_for_wait() {
  echo_->set_cursor_shape(insert_ ? CursorShape::half_block : CursorShape::underline);
  echo_->present();
}

// The bell follows the echo before it, also when the echo is on a screen of
// its own (with standard output redirected the bell goes into the stream).
void LineEditor::beep() {
  if (echo_ != nullptr) echo_->present();
  output_.beep();
}

}  // namespace tvg
