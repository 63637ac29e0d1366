// The key decoder: a transition table of {state, byte range, action, next
// state} over the escape-sequence grammar of xterm-style terminals, rxvt and
// the Linux console, plus the small tables that name the keys, and the
// queue of keys they make. An awaited answer's bytes are held here and read
// by its grammar (terminal_replies.cpp); the answers read are queued too.
#include "console/key_decoder.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "console/cp437.hpp"

namespace tvg {

namespace {

constexpr std::uint8_t esc = 0x1B;
constexpr std::uint8_t backspace = 0x08;

// Modifier parameter m of CSI 1;m X and CSI n;m ~: 1 + shift 1 + alt 2 + ctrl 4.
std::uint8_t mods_from_parameter(int m) { return m >= 2 ? static_cast<std::uint8_t>((m - 1) & 7) : 0; }

// CSI n ~ codes. rxvt adds Shift-F3..F10 as 25~..34~; the Linux console uses
// the same codes for Shift-F1..F8.
struct TildeKey {
  int code;
  KeyName name;
  std::uint8_t mods;
};
constexpr TildeKey tilde_keys[] = {
    {1, KeyName::home, 0},    {2, KeyName::insert, 0},    {3, KeyName::del, 0},  {4, KeyName::end, 0},
    {5, KeyName::page_up, 0}, {6, KeyName::page_down, 0}, {7, KeyName::home, 0}, {8, KeyName::end, 0},
    {11, KeyName::f1, 0},     {12, KeyName::f2, 0},       {13, KeyName::f3, 0},  {14, KeyName::f4, 0},
    {15, KeyName::f5, 0},     {17, KeyName::f6, 0},       {18, KeyName::f7, 0},  {19, KeyName::f8, 0},
    {20, KeyName::f9, 0},     {21, KeyName::f10, 0},      {23, KeyName::f11, 0}, {24, KeyName::f12, 0},
};
constexpr TildeKey rxvt_shifted_keys[] = {
    {25, KeyName::f3, mods::shift}, {26, KeyName::f4, mods::shift},  {28, KeyName::f5, mods::shift},
    {29, KeyName::f6, mods::shift}, {31, KeyName::f7, mods::shift},  {32, KeyName::f8, mods::shift},
    {33, KeyName::f9, mods::shift}, {34, KeyName::f10, mods::shift},
};
constexpr TildeKey linux_shifted_keys[] = {
    {25, KeyName::f1, mods::shift}, {26, KeyName::f2, mods::shift}, {28, KeyName::f3, mods::shift},
    {29, KeyName::f4, mods::shift}, {31, KeyName::f5, mods::shift}, {32, KeyName::f6, mods::shift},
    {33, KeyName::f7, mods::shift}, {34, KeyName::f8, mods::shift},
};

// Finals shared by CSI and SS3: the cursor keys and F1..F4.
KeyName cursor_or_pf_key(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return KeyName::up;
    case 'B': return KeyName::down;
    case 'C': return KeyName::right;
    case 'D': return KeyName::left;
    case 'H': return KeyName::home;
    case 'F': return KeyName::end;
    case 'P': return KeyName::f1;
    case 'Q': return KeyName::f2;
    case 'R': return KeyName::f3;
    case 'S': return KeyName::f4;
    default: return KeyName::none;
  }
}

// rxvt's lower-case finals a..d: the arrows with Shift (CSI) or Ctrl (SS3).
KeyName rxvt_arrow(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'a': return KeyName::up;
    case 'b': return KeyName::down;
    case 'c': return KeyName::right;
    case 'd': return KeyName::left;
    default: return KeyName::none;
  }
}

}  // namespace

enum class KeyDecoder::Action : std::uint8_t {
  none,         // only the state changes
  emit,         // the byte is a key
  emit_erase,   // 7F: Backspace, byte 08
  escape_emit,  // ESC and a byte: Alt with that byte's key
  escape_erase,
  escape_utf8,
  begin_escape,    // ESC in ground
  alt_prefix,      // ESC after ESC
  begin_sequence,  // ESC [ or ESC O: parameters start empty
  begin_reply,     // ESC P, ESC ]: an answer's opening, when one is awaited
  digit,
  separator,
  odd,  // private marker or intermediate: the sequence names no key
  csi_final,
  csi_bracket,  // CSI [ : the Linux console's F1..F5, or an unknown final
  linux_final,
  ss3_final,
  discard,  // the final of a sequence that names no key
  retry,    // the sequence is broken: take this byte afresh in ground
  reply_byte,
  reply_bell,    // BEL: the end of an answer that BEL may end, else a byte of it
  reply_end,     // ST (ESC \)
  reply_broken,  // ESC and another byte: the text was typed after all
  utf8_start,
  utf8_continue,
};

struct KeyDecoder::Transition {
  State state;
  std::uint8_t low;
  std::uint8_t high;
  Action action;
  State next;
};

const KeyDecoder::Transition& KeyDecoder::transition_for(State state, std::uint8_t byte) {
  using A = Action;
  using St = State;
  // First matching row wins.
  static constexpr Transition table[] = {
      {St::ground, 0x1B, 0x1B, A::begin_escape, St::escape},
      {St::ground, 0x7F, 0x7F, A::emit_erase, St::ground},
      {St::ground, 0x00, 0x7E, A::emit, St::ground},
      {St::ground, 0x80, 0xFF, A::utf8_start, St::ground},

      {St::escape, 0x1B, 0x1B, A::alt_prefix, St::escape},
      {St::escape, '[', '[', A::begin_sequence, St::csi},
      {St::escape, 'O', 'O', A::begin_sequence, St::ss3},
      {St::escape, 'P', 'P', A::begin_reply, St::reply},
      {St::escape, ']', ']', A::begin_reply, St::reply},
      {St::escape, 0x7F, 0x7F, A::escape_erase, St::ground},
      {St::escape, 0x00, 0x7E, A::escape_emit, St::ground},
      {St::escape, 0x80, 0xFF, A::escape_utf8, St::ground},

      {St::csi, '0', '9', A::digit, St::csi},
      {St::csi, ';', ';', A::separator, St::csi},
      {St::csi, ':', ':', A::odd, St::csi},
      // Private markers. CSI ? ... c is the device-attributes answer: where one is
      // awaited, its bytes would go to a reader of terminal_replies.hpp from here.
      {St::csi, '<', '?', A::odd, St::csi},
      {St::csi, '$', '$', A::csi_final, St::ground},  // rxvt: Shift
      {St::csi, 0x20, 0x2F, A::odd, St::csi},
      {St::csi, '[', '[', A::csi_bracket, St::csi_linux},
      {St::csi, 0x40, 0x7E, A::csi_final, St::ground},
      {St::csi, 0x00, 0xFF, A::retry, St::ground},

      {St::csi_linux, 'A', 'E', A::linux_final, St::ground},
      {St::csi_linux, 0x40, 0x7E, A::discard, St::ground},
      {St::csi_linux, 0x00, 0xFF, A::retry, St::ground},

      {St::ss3, '0', '9', A::digit, St::ss3},
      {St::ss3, 0x40, 0x7E, A::ss3_final, St::ground},
      {St::ss3, 0x00, 0xFF, A::retry, St::ground},

      {St::reply, 0x1B, 0x1B, A::none, St::reply_escape},
      {St::reply, 0x07, 0x07, A::reply_bell, St::reply},
      {St::reply, 0x00, 0xFF, A::reply_byte, St::reply},
      {St::reply_escape, '\\', '\\', A::reply_end, St::ground},
      {St::reply_escape, 0x00, 0xFF, A::reply_broken, St::ground},

      {St::utf8, 0x80, 0xBF, A::utf8_continue, St::utf8},
      {St::utf8, 0x00, 0xFF, A::retry, St::ground},
  };
  for (const Transition& row : table) {
    if (row.state == state && byte >= row.low && byte <= row.high) return row;
  }
  return table[0];  // unreachable: every state ends with a catch-all row
}

KeyDecoder::KeyDecoder(KeyDecoderOptions options) : options_(std::move(options)) {}

void KeyDecoder::feed(std::string_view bytes) {
  for (char c : bytes) step(static_cast<std::uint8_t>(c));
}

std::optional<Key> KeyDecoder::take_key() {
  if (keys_.empty()) return std::nullopt;
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<TerminalReply> KeyDecoder::take_reply() {
  if (replies_.empty()) return std::nullopt;
  TerminalReply reply = std::move(replies_.front());
  replies_.pop_front();
  return reply;
}

bool KeyDecoder::holding_escape() const {
  switch (state_) {
    case State::escape: return true;
    case State::csi:
    case State::ss3: return parameter_count_ == 0 && !sequence_odd_;
    case State::reply: return reply_length_ == 0;
    default: return false;
  }
}

void KeyDecoder::flush() {
  if (!holding_escape()) return;
  const std::uint8_t alt = alt_ ? mods::alt : 0;
  switch (state_) {
    case State::escape: emit_byte(esc, alt); break;  // Esc, or Alt-Esc after ESC ESC
    case State::csi: emit_byte('[', mods::alt); break;
    case State::ss3: emit_byte('O', mods::alt); break;
    case State::reply: give_back_reply(); break;
    default: break;
  }
  state_ = State::ground;
}

void KeyDecoder::reset() {
  state_ = State::ground;
  alt_ = false;
  sequence_odd_ = false;
  parameter_count_ = 0;
  utf8_left_ = 0;
  reply_ = nullptr;
  reply_length_ = 0;
  keys_.clear();
}

// A byte that ends a sequence it does not belong to, and the bytes of an
// answer that turned out to be none, are fed through the table again from
// the ground state; no ground-state row replays a byte, and an answer's text
// holds no ESC, so the nesting stays a few calls deep.
// NOLINTNEXTLINE(misc-no-recursion): bounded replay, see above
void KeyDecoder::step(std::uint8_t byte) {
  const Transition& row = transition_for(state_, byte);
  state_ = row.next;
  run(row.action, byte);
}

// NOLINTNEXTLINE(misc-no-recursion): bounded replay, see step
void KeyDecoder::run(Action action, std::uint8_t byte) {
  switch (action) {
    case Action::none: break;
    case Action::emit: emit_byte(byte, alt_ ? mods::alt : 0); break;
    case Action::emit_erase: emit_byte(backspace, alt_ ? mods::alt : 0); break;
    case Action::escape_emit: escape_emit(byte); break;
    case Action::escape_erase:
      resolve_escape_prefix();
      emit_byte(backspace, alt_ ? mods::alt : 0);
      break;
    case Action::escape_utf8:
      resolve_escape_prefix();
      utf8_start(byte);
      break;
    case Action::begin_escape: alt_ = false; break;
    case Action::alt_prefix:
      if (alt_)
        emit_byte(esc, mods::alt);  // ESC ESC ESC: Alt-Esc, then a new ESC
      else
        alt_ = true;
      break;
    case Action::begin_sequence: start_sequence(); break;
    case Action::begin_reply: begin_reply(byte); break;
    case Action::digit: add_digit(byte); break;
    case Action::separator: next_parameter(); break;
    case Action::odd: sequence_odd_ = true; break;
    case Action::csi_final: finish_csi(byte); break;
    case Action::csi_bracket:
      if (parameter_count_ != 0 || sequence_odd_) {
        state_ = State::ground;
        alt_ = false;  // an unknown sequence ends at this final
      }
      break;
    case Action::linux_final:
      emit_name(static_cast<KeyName>(static_cast<int>(KeyName::f1) + (byte - 'A')), alt_ ? mods::alt : 0);
      break;
    case Action::ss3_final: finish_ss3(byte); break;
    case Action::discard: alt_ = false; break;
    case Action::retry:
      alt_ = false;
      utf8_left_ = 0;
      step(byte);
      break;
    case Action::reply_byte: reply_byte(byte); break;
    case Action::reply_bell:
      if (reply_->ends_at_bell)
        end_reply(byte);
      else
        reply_byte(byte);
      break;
    case Action::reply_end: end_reply(byte); break;
    case Action::reply_broken:
      give_back_reply();
      step(esc);
      step(byte);
      break;
    case Action::utf8_start: utf8_start(byte); break;
    case Action::utf8_continue: utf8_continue(byte); break;
  }
}

// The ESC before a plain byte is its Alt. After ESC ESC the first ESC was
// Alt-Esc and the byte comes plain.
void KeyDecoder::resolve_escape_prefix() {
  if (alt_)
    emit_byte(esc, mods::alt);
  else
    alt_ = true;
}

void KeyDecoder::escape_emit(std::uint8_t byte) {
  resolve_escape_prefix();
  emit_byte(byte, alt_ ? mods::alt : 0);
}

void KeyDecoder::start_sequence() {
  parameter_count_ = 0;
  sequence_odd_ = false;
  for (int& p : parameters_) p = 0;
}

void KeyDecoder::add_digit(std::uint8_t byte) {
  if (parameter_count_ == 0) parameter_count_ = 1;
  if (parameter_count_ > max_parameters) return;
  int& p = parameters_[parameter_count_ - 1];
  if (p < 10000) p = p * 10 + (byte - '0');  // no key code is that long; keeps it from overflowing
}

void KeyDecoder::next_parameter() {
  if (parameter_count_ == 0) parameter_count_ = 1;  // "CSI ;5A": the empty first one
  if (parameter_count_ <= max_parameters) ++parameter_count_;
}

void KeyDecoder::finish_csi(std::uint8_t final_byte) {
  const std::uint8_t alt = alt_ ? mods::alt : 0;
  alt_ = false;
  if (sequence_odd_ || parameter_count_ > max_parameters) return;
  const int first = parameter_count_ >= 1 ? parameters_[0] : 0;
  const std::uint8_t modifier = parameter_count_ >= 2 ? mods_from_parameter(parameters_[1]) : 0;

  if (const KeyName name = cursor_or_pf_key(final_byte); name != KeyName::none) {
    const bool pf_key = final_byte >= 'P' && final_byte <= 'S';
    // CSI 1;m P..S are F1..F4; any other two-parameter CSI r;c R is a cursor
    // position report, which is no key. Plain CSI P..S (one parameter at most)
    // come from older terminals.
    if (pf_key && parameter_count_ >= 2 && first != 1) return;
    emit_name(name, static_cast<std::uint8_t>(modifier | alt));
    return;
  }
  if (const KeyName name = rxvt_arrow(final_byte); name != KeyName::none) {
    emit_name(name, static_cast<std::uint8_t>(mods::shift | alt));
    return;
  }
  if (final_byte == 'Z') {
    emit_name(KeyName::tab, static_cast<std::uint8_t>(mods::shift | modifier | alt));
    return;
  }
  std::uint8_t final_mods = 0;
  switch (final_byte) {
    case '~': break;
    case '$': final_mods = mods::shift; break;
    case '^': final_mods = mods::ctrl; break;
    case '@': final_mods = mods::ctrl | mods::shift; break;
    default: return;  // an unknown final: the sequence is dropped
  }
  // xterm's modifyOtherKeys form (Konsole's Ctrl-Tab): CSI 27;m;code ~.
  if (final_byte == '~' && first == 27 && parameter_count_ == 3) {
    const int code = parameters_[2];
    if (code >= 0 && code < 0x7F)
      emit_byte(static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(modifier | alt));
    else if (code == 0x7F)
      emit_byte(backspace, static_cast<std::uint8_t>(modifier | alt));
    return;
  }
  const auto mods = static_cast<std::uint8_t>(final_mods | modifier | alt);
  for (const TildeKey& k : tilde_keys) {
    if (k.code == first) {
      emit_name(k.name, static_cast<std::uint8_t>(mods | k.mods));
      return;
    }
  }
  if (final_byte == '~' || final_byte == '^') {
    for (const TildeKey& k : options_.linux_console ? linux_shifted_keys : rxvt_shifted_keys) {
      if (k.code == first) {
        emit_name(k.name, static_cast<std::uint8_t>(mods | k.mods));
        return;
      }
    }
  }
}

void KeyDecoder::finish_ss3(std::uint8_t final_byte) {
  const std::uint8_t alt = alt_ ? mods::alt : 0;
  alt_ = false;
  if (parameter_count_ > 1) return;
  // Konsole puts the modifier between SS3 and the final (Shift-F1 = SS3 2 P).
  const std::uint8_t modifier = parameter_count_ == 1 ? mods_from_parameter(parameters_[0]) : 0;
  const auto mods = static_cast<std::uint8_t>(modifier | alt);
  if (const KeyName name = cursor_or_pf_key(final_byte); name != KeyName::none) {
    emit_name(name, mods);
  } else if (const KeyName arrow = rxvt_arrow(final_byte); arrow != KeyName::none) {
    emit_name(arrow, static_cast<std::uint8_t>(mods::ctrl | mods));
  } else if (final_byte == 'M') {
    emit_byte(0x0D, mods);  // keypad Enter in keypad application mode
  } else if (final_byte == 'X') {
    emit_byte('=', mods);
  } else if (final_byte >= 'j' && final_byte <= 'y') {
    emit_byte(static_cast<std::uint8_t>(final_byte - 0x40), mods);  // keypad * + , - . / 0..9
  }
}

bool& KeyDecoder::awaiting(TerminalReply::Kind kind) {
  switch (kind) {
    case TerminalReply::Kind::cursor_shape: return options_.expect_cursor_style;
    case TerminalReply::Kind::cursor_colour: break;
  }
  return options_.expect_cursor_colour;
}

// ESC and an introducer: an awaited answer's text follows, or else it is
// Alt with that byte, as ever.
void KeyDecoder::begin_reply(std::uint8_t introducer) {
  const ReplyGrammar* grammar = string_reply_opened_by(introducer);
  if (grammar == nullptr || !awaiting(grammar->kind)) {
    state_ = State::ground;
    escape_emit(introducer);
    return;
  }
  reply_ = grammar;
  reply_after_escape_ = alt_;
  reply_length_ = 0;
}

// NOLINTNEXTLINE(misc-no-recursion): bounded replay, see step
void KeyDecoder::reply_byte(std::uint8_t byte) {
  if (reply_length_ < kLongestReplyText) {
    reply_text_[reply_length_] = static_cast<char>(byte);
    if (reply_->may_grow(std::string_view(reply_text_, reply_length_ + 1))) {
      ++reply_length_;
      return;
    }
  }
  give_back_reply();
  step(byte);
}

// NOLINTNEXTLINE(misc-no-recursion): bounded replay, see step
void KeyDecoder::end_reply(std::uint8_t terminator) {
  const ReplyText read = reply_->read(std::string_view(reply_text_, reply_length_));
  if (!read.answered) {
    // Its end is keys too.
    give_back_reply();
    if (terminator != 0x07) step(esc);
    step(terminator);
    return;
  }
  state_ = State::ground;
  awaiting(reply_->kind) = false;
  if (reply_after_escape_) emit_byte(esc, 0);  // typed just before the answer came
  alt_ = false;
  if (read.reply) replies_.push_back(*read.reply);
  reply_ = nullptr;
  reply_length_ = 0;
}

// The bytes were no answer: they are the keys they would have been had
// none been awaited.
// NOLINTNEXTLINE(misc-no-recursion): bounded replay, see step
void KeyDecoder::give_back_reply() {
  state_ = State::ground;
  alt_ = reply_after_escape_;
  escape_emit(reply_->introducer);
  char text[kLongestReplyText];
  const std::size_t length = reply_length_;
  std::copy_n(reply_text_, length, text);
  reply_ = nullptr;
  reply_length_ = 0;
  for (std::size_t i = 0; i < length; ++i) step(static_cast<std::uint8_t>(text[i]));
}

void KeyDecoder::utf8_start(std::uint8_t byte) {
  if (!options_.encoding.types_utf8()) {
    // The locale's own character: its CP437 byte, or refused. A glyph of a
    // control byte is refused too, as typed UTF-8 drops it.
    const std::optional<std::uint8_t> cp437_byte = options_.encoding.typed_byte(byte);
    if (cp437_byte && *cp437_byte >= 0x20) {
      emit_byte(*cp437_byte, alt_ ? mods::alt : 0);
    } else {
      keys_.push_back(Key{Key::Kind::refused});
      alt_ = false;
    }
    return;
  }
  std::uint8_t length = 0;
  if (byte >= 0xC2 && byte <= 0xDF) {
    length = 2;
    code_point_ = byte & 0x1Fu;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    length = 3;
    code_point_ = byte & 0x0Fu;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    length = 4;
    code_point_ = byte & 0x07u;
  }
  if (length == 0) {  // not a lead byte: dropped
    alt_ = false;
    return;
  }
  utf8_length_ = length;
  utf8_left_ = static_cast<std::uint8_t>(length - 1);
  state_ = State::utf8;
}

void KeyDecoder::utf8_continue(std::uint8_t byte) {
  code_point_ = (code_point_ << 6) | (byte & 0x3Fu);
  if (--utf8_left_ != 0) return;
  state_ = State::ground;
  const std::uint8_t alt = alt_ ? mods::alt : 0;
  alt_ = false;
  static constexpr std::uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  const std::uint32_t cp = code_point_;
  if (cp < shortest[utf8_length_] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return;
  const std::optional<std::uint8_t> byte_437 = cp437::from_unicode(cp);
  // A glyph of a control byte (U+266A is 0D, U+2190 is 1B) is dropped: typed
  // or pasted text must not act as Enter, Esc or the break key.
  if (!byte_437 || *byte_437 < 0x20) return;
  emit_byte(*byte_437, alt);
}

void KeyDecoder::emit_byte(std::uint8_t byte, std::uint8_t mods) {
  keys_.push_back(Key::of_byte(byte, mods));
  alt_ = false;
}

void KeyDecoder::emit_name(KeyName name, std::uint8_t mods) {
  keys_.push_back(Key::of_name(name, mods));
  alt_ = false;
}

}  // namespace tvg
