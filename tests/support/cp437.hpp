// Code page 437, the byte set of the program's texts and files, and the
// Unicode glyphs a UTF-8 terminal shows for its bytes (01-1F and 7F in their
// graphic forms). Expected texts are written in UTF-8 and converted here.
#pragma once

#include <string>
#include <string_view>

namespace tvg::test {

// The glyph shown for a byte.
char32_t cp437_glyph(unsigned char byte);
// CP437 bytes to UTF-8 glyphs.
std::string cp437_to_utf8(std::string_view bytes);
// UTF-8 text to CP437 bytes; throws for a character code page 437 lacks.
// U+0020 becomes 20 (not 00) and U+00A0 becomes FF.
std::string utf8_to_cp437(std::string_view text);

}  // namespace tvg::test
