// A position in one text plus the position of the last character taken.
// The commands that call these readers are in music_interpreter.
#include "tune/music_reader.hpp"

#include "base/errors.hpp"

namespace tvg {

namespace {
constexpr int kLongestNumberInText = 4;
bool is_letter(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<unsigned char> MusicReader::next() {
  while (position_ < text_.size()) {
    auto c = static_cast<unsigned char>(text_[position_]);
    if (c == ' ' || c == '\t') {
      ++position_;
      continue;
    }
    last_ = position_++;
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    return c;
  }
  return std::nullopt;
}

std::uint8_t MusicReader::numeric_argument() {
  auto c = next();
  if (!c || is_letter(*c)) raise_runtime_error(kIllegalFunctionCall);
  bool negate = false;
  while (*c == '+' || *c == '-') {
    if (*c == '-') negate = !negate;
    c = next();
    if (!c) raise_runtime_error(kIllegalFunctionCall);
  }
  // "=" would name a numeric variable; there is no variable store to name.
  if (*c == '=') raise_runtime_error(kIllegalFunctionCall);
  std::uint16_t value = digits(*c);
  if (negate) value = static_cast<std::uint16_t>(0U - value);
  return static_cast<std::uint8_t>(value & 0xFFU);
}

std::uint16_t MusicReader::digits(unsigned char first) {
  std::uint16_t value = 0;
  int count = 0;
  unsigned char c = first;
  for (;;) {
    if (c == ';') return value;
    if (!is_digit(c)) {
      put_back();
      return value;
    }
    value = static_cast<std::uint16_t>(value * 10U + (c - '0'));
    ++count;
    const auto following = next();
    if (!following) return value;
    if (count > kLongestNumberInText) raise_runtime_error(kIllegalFunctionCall);
    c = *following;
  }
}

}  // namespace tvg
