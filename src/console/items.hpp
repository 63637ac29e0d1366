// The items of a typed line: numbers and texts read from a byte string, and
// the match of a whole line against a list of item kinds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tvg {

enum class ItemKind : std::uint8_t { number, text };

// A converted item: a single-precision number or a text.
using ItemValue = std::variant<float, std::string>;

struct NumberItem {
  float value;
  std::size_t end;  // index of the first byte after the number and its type letter
};

struct TextItem {
  std::string value;
  std::size_t end;  // index of the first byte after the item (after a closing quote)
};

// Reads a numeric item starting at `pos` (leading blanks skipped). Raises
// run-time error 6 (Overflow) or 13 (Type mismatch). Never fails to read:
// a line with no number in it reads as 0 and ends where the number would
// have begun.
NumberItem read_number_item(std::string_view line, std::size_t pos);

// Reads a text item starting at `pos` (leading blanks skipped): quoted, or
// up to the next comma with trailing blanks removed. Raises run-time error
// 14 (Out of string space) when the text cannot be stored.
TextItem read_text_item(std::string_view line, std::size_t pos);

// Splits the whole line into one item of each kind in order, separated by
// commas, with only blanks after the last. nullopt when the line does not
// match. Conversion errors are raised as run-time errors, left to right.
std::optional<std::vector<ItemValue>> match_items(std::string_view line, std::span<const ItemKind> kinds);

}  // namespace tvg
