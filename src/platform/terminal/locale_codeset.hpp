// The terminal's encoding for the locale's codeset: UTF-8 (also for the
// C/POSIX locale's ASCII, where most terminals reached without a LANG are
// UTF-8), raw CP437, or any other codeset through iconv, made into the
// console's encoding value once at start.
#pragma once

#include <string_view>

#include "console/terminal_encoding.hpp"

namespace tvg {

// `codeset` as nl_langinfo(CODESET) gives it. In a codeset other than UTF-8
// and CP437 each glyph is the codeset's own, transliterated where it has no
// form of its own, else its ASCII stand-in; one cell each. Typed bytes are
// read as the codeset's characters where it is single-byte; a multibyte
// codeset's bytes are all refused (each beeps). Transliteration follows the
// LC_CTYPE locale in effect.
TerminalEncoding encoding_for_codeset(std::string_view codeset);

}  // namespace tvg
