// The encodings: UTF-8 over the code page's own UTF-8 table, raw CP437 over
// a table made once from the bytes themselves, a codeset over the tables it
// is given; and the ASCII stand-ins as one literal row per 16 bytes.
#include "console/terminal_encoding.hpp"

#include <string>
#include <string_view>
#include <utility>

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

// Each typed byte 80..FF stands for itself.
TypedBytes make_cp437_typed() {
  TypedBytes typed{};
  for (int b = 0x80; b <= 0xFF; ++b) typed[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b);
  return typed;
}

// A table that lives for the run, shared without an owner.
template <typename Table>
std::shared_ptr<const Table> lasting(const Table& table) {
  return std::shared_ptr<const Table>(std::shared_ptr<const Table>(), &table);
}

}  // namespace

TerminalEncoding::TerminalEncoding(std::shared_ptr<const GlyphTable> glyphs,
                                   std::shared_ptr<const TypedBytes> typed)
    : glyphs_(std::move(glyphs)), typed_(std::move(typed)) {}

TerminalEncoding TerminalEncoding::utf8() { return {lasting(cp437::utf8_glyphs()), nullptr}; }

TerminalEncoding TerminalEncoding::cp437() {
  static const GlyphTable glyphs = make_cp437();
  static const TypedBytes typed = make_cp437_typed();
  return {lasting(glyphs), lasting(typed)};
}

TerminalEncoding TerminalEncoding::codeset(GlyphTable glyphs, const TypedBytes& typed) {
  return {std::make_shared<const GlyphTable>(std::move(glyphs)), std::make_shared<const TypedBytes>(typed)};
}

char ascii_stand_in(std::uint8_t byte) { return kStandIns[byte]; }

}  // namespace tvg
