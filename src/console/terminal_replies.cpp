// The answers' grammars, one row each: the cursor-style answer to DECRQSS
// and the cursor-colour answer to OSC 12 ; ?. Each is a check of a text's
// beginning and a reading of the whole; the key decoder holds the bytes.
#include "console/terminal_replies.hpp"

#include <algorithm>

namespace tvg {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_printable(char c) { return c >= 0x20 && c < 0x7F; }

// Whether `text` is `whole` or a beginning of it.
bool begins(std::string_view whole, std::string_view text) {
  return text.size() <= whole.size() && whole.starts_with(text);
}

// DECRQSS answers "1$r" Ps " q" for the cursor style, and "0$r" with any
// text where the terminal did not understand the query.
constexpr std::string_view kStyleValid = "1$r";
constexpr std::string_view kStyleRefused = "0$r";
constexpr std::string_view kStyleEnd = " q";

bool cursor_style_may_grow(std::string_view text) {
  if (text.size() > kLongestReplyText) return false;  // longer than any answer: typed text
  const std::string_view opening = text.substr(0, kStyleValid.size());
  if (begins(kStyleRefused, opening))
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(opening.size()), text.end(), is_printable);
  if (!begins(kStyleValid, opening)) return false;
  std::string_view rest = text.substr(opening.size());
  const auto digits =
      static_cast<std::size_t>(std::find_if_not(rest.begin(), rest.end(), is_digit) - rest.begin());
  rest.remove_prefix(digits);
  return rest.empty() || (digits > 0 && begins(kStyleEnd, rest));
}

// Whatever came before the terminator was the answer; only a whole valid
// one tells a style. The number saturates: no style has four digits.
ReplyText read_cursor_style(std::string_view text) {
  const bool whole = text.starts_with(kStyleValid) && text.ends_with(kStyleEnd) &&
                     text.size() > kStyleValid.size() + kStyleEnd.size();
  const std::string_view number =
      whole ? text.substr(kStyleValid.size(), text.size() - kStyleValid.size() - kStyleEnd.size()) : "";
  if (number.empty() || !std::all_of(number.begin(), number.end(), is_digit))
    return {.answered = true, .reply = std::nullopt};
  int style = 0;
  for (std::size_t i = 0; i < number.size() && style < 1000; ++i) style = style * 10 + (number[i] - '0');
  return {.answered = true, .reply = TerminalReply::shape(style)};
}

// OSC 12 answers "12;rgb:" and three groups of 1 to 4 hex digits joined by
// '/'. Anything else was typed.
constexpr std::string_view kColourNumber = "12;";
constexpr std::string_view kColourOpening = "12;rgb:";
constexpr std::size_t kColourGroups = 3;
constexpr std::size_t kLongestGroup = 4;

bool cursor_colour_may_grow(std::string_view text) {
  if (text.size() > kLongestReplyText) return false;
  if (text.size() <= kColourOpening.size()) return begins(kColourOpening, text);
  if (!text.starts_with(kColourOpening)) return false;
  std::size_t groups = 1;
  std::size_t digits = 0;  // of the group under way
  for (const char c : text.substr(kColourOpening.size())) {
    if (is_hex_digit(c)) {
      if (++digits > kLongestGroup) return false;
    } else if (c == '/' && digits > 0 && groups < kColourGroups) {
      ++groups;
      digits = 0;
    } else {
      return false;
    }
  }
  return true;
}

ReplyText read_cursor_colour(std::string_view text) {
  const bool whole =
      cursor_colour_may_grow(text) && text.size() > kColourOpening.size() &&
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '/')) == kColourGroups - 1 &&
      text.back() != '/';
  if (!whole) return {.answered = false, .reply = std::nullopt};
  std::string colour(text.substr(kColourNumber.size()));  // "rgb:..."
  for (char& c : colour) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return {.answered = true, .reply = TerminalReply::colour(std::move(colour))};
}

constexpr ReplyGrammar kStringReplies[] = {
    {TerminalReply::Kind::cursor_shape, 'P', false, cursor_style_may_grow, read_cursor_style},
    {TerminalReply::Kind::cursor_colour, ']', true, cursor_colour_may_grow, read_cursor_colour},
};

}  // namespace

const ReplyGrammar* string_reply_opened_by(std::uint8_t introducer) {
  for (const ReplyGrammar& grammar : kStringReplies) {
    if (grammar.introducer == introducer) return &grammar;
  }
  return nullptr;
}

}  // namespace tvg
