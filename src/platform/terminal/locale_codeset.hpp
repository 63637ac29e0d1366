// The terminal's encoding for the locale's codeset: UTF-8 (also for the
// C/POSIX locale's ASCII, where most terminals reached without a LANG are
// UTF-8), raw CP437, or any other codeset through iconv, made into the
// console's tables once at start.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/terminal_encoding.hpp"

namespace tvg {

struct TerminalEncoding {
  enum class Kind : std::uint8_t { utf8, cp437, other };
  Kind kind = Kind::utf8;
  // The glyph bytes of `other`: each glyph in the codeset, transliterated
  // where it has no form of its own, else its ASCII stand-in; one cell each.
  GlyphTable glyphs;
  // Typed bytes 80..FF of `other`: their CP437 bytes where the codeset is
  // single-byte; a multibyte codeset's bytes are all refused (each beeps).
  TypedBytes typed{};
  bool single_byte = false;

  // What the renderer and the dumb screen write.
  const GlyphTable& glyph_table() const;
};

// `codeset` as nl_langinfo(CODESET) gives it. Transliteration follows the
// LC_CTYPE locale in effect.
TerminalEncoding encoding_for_codeset(std::string_view codeset);

}  // namespace tvg
