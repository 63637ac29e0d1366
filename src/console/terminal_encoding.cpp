// The built-in glyph tables (UTF-8 and raw CP437), made once from the CP437
// glyph map, and the ASCII stand-ins as one literal row per 16 bytes.
#include "console/terminal_encoding.hpp"

#include <string_view>

#include "console/cp437.hpp"

namespace tvg {
namespace {

// 00..1F and 7F are the small pictures; 80..AF letters and signs; B0..DF
// the box lines and blocks; E0..FE Greek and mathematics; FF no-break space.
constexpr std::string_view kStandIns =
    " ???????????????"   // 0_
    "????????????????"   // 1_
    " !\"#$%&'()*+,-./"  // 2_
    "0123456789:;<=>?"   // 3_
    "@ABCDEFGHIJKLMNO"   // 4_
    "PQRSTUVWXYZ[\\]^_"  // 5_
    "`abcdefghijklmno"   // 6_
    "pqrstuvwxyz{|}~?"   // 7_
    "????????????????"   // 8_
    "????????????????"   // 9_
    "????????????????"   // A_
    "###|++++++|+++++"   // B_  ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    "++++-++++++++-++"   // C_  └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    "+++++++++++#####"   // D_  ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    "????????????????"   // E_
    "??????????????# ";  // F_  ... ■ and the no-break space
static_assert(kStandIns.size() == 256);

GlyphTable make_utf8() {
  GlyphTable table;
  for (int b = 0; b < 256; ++b) {
    cp437::append_utf8(table[static_cast<std::size_t>(b)], cp437::to_unicode(static_cast<std::uint8_t>(b)));
  }
  return table;
}

GlyphTable make_cp437() {
  GlyphTable table;
  for (int b = 0; b < 256; ++b) {
    char shown = static_cast<char>(b);
    if (b == 0x00) {
      shown = ' ';
    } else if (b < 0x20 || b == 0x7F || b == 0x9B) {
      shown = '?';
    }
    table[static_cast<std::size_t>(b)] = std::string(1, shown);
  }
  return table;
}

}  // namespace

const GlyphTable& utf8_glyphs() {
  static const GlyphTable table = make_utf8();
  return table;
}

const GlyphTable& cp437_glyphs() {
  static const GlyphTable table = make_cp437();
  return table;
}

char ascii_stand_in(std::uint8_t byte) { return kStandIns[byte]; }

}  // namespace tvg
