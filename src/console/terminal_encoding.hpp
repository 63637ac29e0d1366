// The terminal's encoding as one value, chosen once from the locale at start:
// the bytes that show each CP437 byte's glyph in one cell, and what a typed
// byte 80..FF stands for. The platform chooses it (locale_codeset.cpp,
// through iconv); the renderer, the dumb screen and the key decoder only
// look it up. Copies share the tables.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "console/cp437.hpp"

namespace tvg {

// Per typed byte 80..FF (indexed by the byte; 00..7F unused): its CP437
// byte, or nothing when the character has none.
using TypedBytes = std::array<std::optional<std::uint8_t>, 256>;

class TerminalEncoding {
 public:
  // Glyphs in UTF-8 (cp437::utf8_glyphs); typed bytes are UTF-8 too.
  static TerminalEncoding utf8();
  // Raw code page 437 for a CP437 terminal: each byte is its own glyph and
  // typed byte, except that control bytes and 9B (CSI on the Linux console)
  // cannot be shown as glyphs and become '?', 00 a blank.
  static TerminalEncoding cp437();
  // A locale's own codeset: `glyphs` never holds a control byte and shows
  // each glyph in one cell; `typed` gives each typed byte's CP437 byte.
  static TerminalEncoding codeset(GlyphTable glyphs, const TypedBytes& typed);

  // What the renderer and the dumb screen write for each CP437 byte.
  const GlyphTable& glyphs() const { return *glyphs_; }
  // Typed bytes 80..FF start UTF-8 characters (the key decoder reads them).
  bool types_utf8() const { return typed_ == nullptr; }
  // Elsewhere: the CP437 byte a typed byte 80..FF stands for; nothing where
  // its character has none.
  std::optional<std::uint8_t> typed_byte(std::uint8_t byte) const { return (*typed_)[byte]; }

 private:
  TerminalEncoding(std::shared_ptr<const GlyphTable> glyphs, std::shared_ptr<const TypedBytes> typed);

  std::shared_ptr<const GlyphTable> glyphs_;
  std::shared_ptr<const TypedBytes> typed_;  // null: UTF-8
};

// The ASCII stand-in of a CP437 byte, for a codeset without its glyph:
// printable ASCII itself, box lines '-', '|' and '+', blocks '#', blanks
// ' ', every other glyph '?'.
char ascii_stand_in(std::uint8_t byte);

}  // namespace tvg
