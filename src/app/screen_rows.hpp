// A screen row as the flow's tables give it: leading blanks, then the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tvg {

struct ScreenRow {
  int blanks;
  std::string_view text;

  std::string line() const { return std::string(static_cast<std::size_t>(blanks), ' ').append(text); }
};

}  // namespace tvg
