// Answer texts, bytes of code page 437, as UTF-8: each byte as the glyph the
// screen shows for it (console/cp437), so an export reads as the screen did.
#pragma once

#include <string>
#include <string_view>

namespace tvg {

void append_cp437_as_utf8(std::string& out, std::string_view bytes);

}  // namespace tvg
