// The UTF-8 form of every byte, made once from the screen's glyph table; the
// printable ASCII bytes, most of any answer, are copied as they are.
#include "export/cp437_text.hpp"

#include <array>
#include <cstdint>

#include "console/cp437.hpp"

namespace tvg {
namespace {

struct Utf8Glyph {
  std::array<char, 4> bytes{};
  std::size_t length = 0;
};

std::array<Utf8Glyph, 256> make_glyphs() {
  std::array<Utf8Glyph, 256> glyphs{};
  for (std::size_t byte = 0; byte < glyphs.size(); ++byte) {
    std::string utf8;
    cp437::append_utf8(utf8, cp437::to_unicode(static_cast<std::uint8_t>(byte)));
    utf8.copy(glyphs[byte].bytes.data(), glyphs[byte].bytes.size());
    glyphs[byte].length = utf8.size();
  }
  return glyphs;
}

const std::array<Utf8Glyph, 256>& glyphs() {
  static const std::array<Utf8Glyph, 256> table = make_glyphs();
  return table;
}

bool is_plain_ascii(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

}  // namespace

void append_cp437_as_utf8(std::string& out, std::string_view bytes) {
  const auto& table = glyphs();
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t run = i;
    while (run < bytes.size() && is_plain_ascii(static_cast<unsigned char>(bytes[run]))) ++run;
    out.append(bytes.substr(i, run - i));
    if (run == bytes.size()) break;
    const Utf8Glyph& glyph = table[static_cast<unsigned char>(bytes[run])];
    out.append(glyph.bytes.data(), glyph.length);
    i = run + 1;
  }
}

}  // namespace tvg
