// The keys the line-editing tests type, as the key decoder gives them.
#pragma once

#include "console/keys.hpp"

namespace tvg::testing_support {

inline constexpr Key kLeft = Key::of_name(KeyName::left);
inline constexpr Key kRight = Key::of_name(KeyName::right);
inline constexpr Key kHome = Key::of_name(KeyName::home);
inline constexpr Key kEnd = Key::of_name(KeyName::end);
inline constexpr Key kIns = Key::of_name(KeyName::insert);
inline constexpr Key kDel = Key::of_name(KeyName::del);
inline constexpr Key kBackspace = Key::of_byte(0x08);
inline constexpr Key kEsc = Key::of_byte(0x1B);
inline constexpr Key kEnter = Key::of_byte(0x0D);

}  // namespace tvg::testing_support
