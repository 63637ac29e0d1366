// Upper-casing as numbers, file names and type letters want it: the letters
// a to z only; every other byte of code page 437 text stays as it is.
#pragma once

#include <algorithm>
#include <string_view>

namespace tvg {

constexpr char upper_case(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Two names alike but for the case of their ASCII letters, whatever the
// locale makes of them (codeset names, the export's formats).
constexpr bool same_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return upper_case(x) == upper_case(y); });
}

}  // namespace tvg
