// Answer texts through the code page's one UTF-8 table; the printable ASCII
// bytes, most of any answer, are copied as they are.
#include "export/cp437_text.hpp"

#include "console/cp437.hpp"

namespace tvg {
namespace {

bool is_plain_ascii(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

}  // namespace

void append_cp437_as_utf8(std::string& out, std::string_view bytes) {
  static const GlyphTable& glyphs = cp437::utf8_glyphs();  // asked once: this runs for every answer
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t run = i;
    while (run < bytes.size() && is_plain_ascii(static_cast<unsigned char>(bytes[run]))) ++run;
    out.append(bytes.substr(i, run - i));
    if (run == bytes.size()) break;
    out += glyphs[static_cast<unsigned char>(bytes[run])];
    i = run + 1;
  }
}

}  // namespace tvg
