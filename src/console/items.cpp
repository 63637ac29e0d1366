// Item parsing over a plain byte string: a cursor index walks the line; the
// numeric reader collects up to 18 significant digits and a decimal exponent
// and leaves the rounding to the C library's correctly rounded conversion;
// a line that does not match is reported, never repaired.
#include "console/items.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "base/errors.hpp"
#include "base/upper_case.hpp"

namespace tvg {
namespace {

constexpr int kMaxSignificantDigits = 18;
constexpr int kMaxExponentDigitsValue = 32767;

// Blanks before an item and around the separating comma.
bool is_item_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
// Blanks that a decimal number skips wherever they stand.
bool is_number_blank(char c) { return is_item_blank(c) || c == '\r'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_item_blanks(std::string_view line, std::size_t pos) {
  while (pos < line.size() && is_item_blank(line[pos])) ++pos;
  return pos;
}

// Value of a digit in the given radix, or -1.
int digit_value(char c, int radix) {
  int v = -1;
  c = upper_case(c);
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  return v < radix ? v : -1;
}

// &H (hexadecimal), &O or & followed by a digit (octal). `pos` is at the '&',
// `digits_from` returns where the digits begin, 0 when this is no prefix.
int radix_prefix(std::string_view line, std::size_t pos, std::size_t& digits_from) {
  if (pos + 1 >= line.size()) return 0;
  const char next = upper_case(line[pos + 1]);
  if (next == 'H') {
    digits_from = pos + 2;
    return 16;
  }
  if (next == 'O') {
    digits_from = pos + 2;
    return 8;
  }
  if (is_digit(next)) {
    digits_from = pos + 1;
    return 8;
  }
  return 0;
}

NumberItem read_radix_number(std::string_view line, std::size_t pos, int radix) {
  std::uint64_t digits = 0;
  while (pos < line.size()) {
    const int d = digit_value(line[pos], radix);
    if (d < 0) break;
    digits = digits * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    // More than 32 bits of digits cannot be held: the same error as any
    // other number too large for its type.
    if (digits > 0xFFFFFFFFu) raise_runtime_error(kOverflow);
    ++pos;
  }
  const auto bits32 = static_cast<std::uint32_t>(digits);
  std::int32_t value = digits < 65536 ? static_cast<std::int16_t>(static_cast<std::uint16_t>(bits32))
                                      : static_cast<std::int32_t>(bits32);
  if (pos < line.size()) {
    switch (line[pos]) {
      case '!':
      case '#': ++pos; break;
      case '%':
        if (value < -32768 || value > 32767) raise_runtime_error(kTypeMismatch);
        ++pos;
        break;
      case '&':
        value = static_cast<std::int32_t>(bits32);
        ++pos;
        break;
      default: break;
    }
  }
  return {static_cast<float>(value), pos};
}

// A decimal number: sign, digits with one point, E or D exponent, type
// letter. Blanks are skipped between all of these.
NumberItem read_decimal_number(std::string_view line, std::size_t pos) {
  auto peek = [&]() -> char {
    while (pos < line.size() && is_number_blank(line[pos])) ++pos;
    return pos < line.size() ? line[pos] : '\0';
  };

  bool negative = false;
  if (const char c = peek(); c == '+' || c == '-') {
    negative = c == '-';
    ++pos;
  }

  std::uint64_t mantissa = 0;  // up to 18 significant digits: below 2^63
  int significant = 0;
  long scale = 0;  // decimal exponent contributed by the digits' positions
  bool point = false;
  for (;;) {
    const char c = peek();
    if (is_digit(c)) {
      const int d = c - '0';
      if (mantissa == 0 && d == 0) {
        if (point) --scale;  // a leading zero only shifts a fraction
      } else if (significant < kMaxSignificantDigits) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(d);
        ++significant;
        if (point) --scale;
      } else if (!point) {
        ++scale;  // digits past the 18th only scale the value
      }
      ++pos;
    } else if (c == '.' && !point) {
      point = true;
      ++pos;
    } else {
      break;
    }
  }

  bool exponent = false;
  long exponent_value = 0;
  if (const char c = upper_case(peek()); c == 'E' || c == 'D') {
    exponent = true;
    ++pos;
    bool exponent_negative = false;
    if (const char s = peek(); s == '+' || s == '-') {
      exponent_negative = s == '-';
      ++pos;
    }
    while (is_digit(peek())) {
      exponent_value = std::min<long>(kMaxExponentDigitsValue, exponent_value * 10 + (line[pos] - '0'));
      ++pos;
    }
    if (exponent_negative) exponent_value = -exponent_value;
  }

  if (const char c = peek(); c == '!' || c == '#') {
    ++pos;
  } else if (c == '%' || c == '&') {
    const bool integer_written = !point && !exponent;
    const std::uint64_t limit =
        c == '%' ? (negative ? 32768u : 32767u) : (negative ? 2147483648u : 2147483647u);
    if (!integer_written || scale > 0 || mantissa > limit) raise_runtime_error(kTypeMismatch);
    ++pos;
  }

  if (mantissa == 0) return {0.0f, pos};
  // The digits and the exponent as "<digits>e<exponent>": no decimal point,
  // so the conversion does not depend on the locale.
  const std::string decimal = std::to_string(mantissa) + 'e' + std::to_string(scale + exponent_value);
  const float value = std::strtof(decimal.c_str(), nullptr);
  if (std::isinf(value)) raise_runtime_error(kOverflow);
  // A number too small for single precision has become 0 or the nearest
  // subnormal value; that is not an error.
  return {negative ? -value : value, pos};
}

}  // namespace

NumberItem read_number_item(std::string_view line, std::size_t pos) {
  pos = skip_item_blanks(line, pos);
  if (pos < line.size() && line[pos] == '&') {
    std::size_t digits_from = 0;
    if (const int radix = radix_prefix(line, pos, digits_from); radix != 0) {
      return read_radix_number(line, digits_from, radix);
    }
  }
  return read_decimal_number(line, pos);
}

TextItem read_text_item(std::string_view line, std::size_t pos) {
  pos = skip_item_blanks(line, pos);
  std::size_t begin = pos;
  std::size_t end = pos;
  std::size_t after = pos;
  if (pos < line.size() && line[pos] == '"') {
    begin = pos + 1;
    const std::size_t close = line.find('"', begin);
    end = close == std::string_view::npos ? line.size() : close;
    after = close == std::string_view::npos ? line.size() : close + 1;
  } else {
    const std::size_t comma = line.find(',', begin);
    end = comma == std::string_view::npos ? line.size() : comma;
    after = end;
    while (end > begin && line[end - 1] == ' ') --end;
  }
  try {
    return {std::string(line.substr(begin, end - begin)), after};
  } catch (const std::bad_alloc&) {
    raise_runtime_error(kOutOfStringSpace);
  }
}

std::optional<std::vector<ItemValue>> match_items(std::string_view line, std::span<const ItemKind> kinds) {
  std::vector<ItemValue> values;
  values.reserve(kinds.size());
  std::size_t pos = 0;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i] == ItemKind::number) {
      const NumberItem item = read_number_item(line, pos);
      values.emplace_back(item.value);
      pos = item.end;
    } else {
      TextItem item = read_text_item(line, pos);
      values.emplace_back(std::move(item.value));
      pos = item.end;
    }
    pos = skip_item_blanks(line, pos);
    const bool last = i + 1 == kinds.size();
    if (last) {
      if (pos != line.size()) return std::nullopt;
    } else {
      if (pos >= line.size() || line[pos] != ',') return std::nullopt;
      ++pos;
    }
  }
  return values;
}

}  // namespace tvg
