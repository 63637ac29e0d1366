// Upper-casing as numbers, file names and type letters want it: the letters
// a to z only; every other byte of code page 437 text stays as it is.
#pragma once

namespace tvg {

constexpr char upper_case(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace tvg
