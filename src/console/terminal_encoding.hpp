// The terminal's encoding as plain tables, built once at start: the bytes
// that show each CP437 byte's glyph in one cell, and for a single-byte
// locale codeset the CP437 byte each typed byte stands for. The platform
// builds them from the locale (locale_codeset.cpp, through iconv); the
// console only looks them up.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tvg {

// Per CP437 byte: what is written for its glyph. Never a control byte, and
// always one cell.
using GlyphTable = std::array<std::string, 256>;

// Per typed byte 80..FF (indexed by the byte; 00..7F unused): its CP437
// byte, or nothing when the character has none.
using TypedBytes = std::array<std::optional<std::uint8_t>, 256>;

// The glyphs in UTF-8.
const GlyphTable& utf8_glyphs();
// Raw code page 437 for a CP437 terminal: control bytes and 9B (CSI on the
// Linux console) cannot be shown as glyphs and become '?', 00 a blank.
const GlyphTable& cp437_glyphs();

// The ASCII stand-in of a CP437 byte, for a codeset without its glyph:
// printable ASCII itself, box lines '-', '|' and '+', blocks '#', blanks
// ' ', every other glyph '?'.
char ascii_stand_in(std::uint8_t byte);

}  // namespace tvg
