// Code page 437: every byte's glyph as a Unicode code point and in UTF-8,
// and the reverse map for characters typed on a UTF-8 terminal.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tvg {

// Per CP437 byte: the bytes written for its glyph.
using GlyphTable = std::array<std::string, 256>;

namespace cp437 {

// The glyph shown for a byte: 01-1F and 7F in their graphic forms, 00 as a
// blank (U+0020), FF as the no-break space U+00A0.
char32_t to_unicode(std::uint8_t byte);

// The byte a typed character stands for. Printable ASCII maps to itself and
// the glyphs of 80-FF to their bytes (with a few common look-alikes: beta for
// E1, micro/mu for E6, ohm for EA). Control code points and the graphic forms
// of 01-1F and 7F give nothing: those bytes are keys, not characters, and a
// pasted glyph must not act as an editing key.
std::optional<std::uint8_t> from_unicode(char32_t code_point);

void append_utf8(std::string& out, char32_t code_point);

// Every byte's glyph in UTF-8, made once: what a UTF-8 terminal is sent and
// what the export writes.
const GlyphTable& utf8_glyphs();

}  // namespace cp437
}  // namespace tvg
