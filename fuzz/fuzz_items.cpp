// Fuzzes the item readers with arbitrary lines: a number and a text item read
// from a position chosen by the first byte, and the whole line matched against
// up to four item kinds chosen by the second. Overflow (6), Type mismatch (13)
// and Out of string space (14) are answers; anything else is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "base/errors.hpp"
#include "console/items.hpp"
#include "fuzz_check.hpp"

namespace {

using tvg::ItemKind;

bool expected_error(int number) { return number == 6 || number == 13 || number == 14; }

void check_number(std::string_view line, std::size_t pos) {
  try {
    const tvg::NumberItem item = tvg::read_number_item(line, pos);
    FUZZ_CHECK(item.end >= pos && item.end <= line.size(), "number ends inside the line, after its start");
    FUZZ_CHECK(std::isfinite(item.value), "a number read is finite");
  } catch (const tvg::RuntimeError& e) {
    FUZZ_CHECK(expected_error(e.number), "number error is 6, 13 or 14");
  }
}

void check_text(std::string_view line, std::size_t pos) {
  try {
    const tvg::TextItem item = tvg::read_text_item(line, pos);
    FUZZ_CHECK(item.end >= pos && item.end <= line.size(), "text ends inside the line, after its start");
    FUZZ_CHECK(item.value.size() <= item.end - pos, "text no longer than what it was read from");
    FUZZ_CHECK(line.substr(pos, item.end - pos).find(item.value) != std::string_view::npos,
               "text is a piece of what it was read from");
  } catch (const tvg::RuntimeError& e) {
    FUZZ_CHECK(expected_error(e.number), "text error is 6, 13 or 14");
  }
}

void check_match(std::string_view line, const std::vector<ItemKind>& kinds) {
  try {
    const auto values = tvg::match_items(line, kinds);
    if (!values) return;
    FUZZ_CHECK(values->size() == kinds.size(), "one value per item kind");
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      const auto& value = (*values)[i];
      if (kinds[i] == ItemKind::number) {
        FUZZ_CHECK(std::holds_alternative<float>(value), "a number item gives a number");
        FUZZ_CHECK(std::isfinite(std::get<float>(value)), "a matched number is finite");
      } else {
        FUZZ_CHECK(std::holds_alternative<std::string>(value), "a text item gives a text");
        FUZZ_CHECK(std::get<std::string>(value).size() <= line.size(), "a matched text fits in the line");
      }
    }
    // A line of one item matches as the reader reads it from the start.
    if (kinds.size() == 1 && kinds[0] == ItemKind::number) {
      const float read = tvg::read_number_item(line, 0).value;
      FUZZ_CHECK(read == std::get<float>(values->front()), "match and reader agree on a number");
    } else if (kinds.size() == 1) {
      FUZZ_CHECK(tvg::read_text_item(line, 0).value == std::get<std::string>(values->front()),
                 "match and reader agree on a text");
    }
  } catch (const tvg::RuntimeError& e) {
    FUZZ_CHECK(expected_error(e.number), "match error is 6, 13 or 14");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t position_byte = data[0];
  const std::uint8_t kinds_byte = data[1];
  const std::string_view line(reinterpret_cast<const char*>(data + 2), size - 2);

  const std::size_t pos = position_byte % (line.size() + 1);
  check_number(line, pos);
  check_text(line, pos);

  // Low two bits: one to four items; the next four: their kinds.
  std::vector<ItemKind> kinds;
  const int count = 1 + (kinds_byte & 3);
  kinds.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    kinds.push_back(((kinds_byte >> (2 + i)) & 1) != 0 ? ItemKind::text : ItemKind::number);
  }
  check_match(line, kinds);
  return 0;
}
