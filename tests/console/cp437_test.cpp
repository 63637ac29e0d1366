// The code page 437 table: every byte walked once, and the reverse map used
// for typed UTF-8 characters.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "console/cp437.hpp"

namespace tvg {
namespace {

TEST(Cp437, EveryGlyphIsDistinctPrintableAndNeverAControl) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = cp437::to_unicode(static_cast<std::uint8_t>(b));
    EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) << b;  // no C0, DEL or C1
    if (b != 0x00) {
      EXPECT_TRUE(seen.insert(cp).second) << "duplicate glyph for " << b;
    }
  }
  EXPECT_EQ(cp437::to_unicode(0x00), U' ');  // 00 shows as a blank like 20
}

TEST(Cp437, KnownGlyphs) {
  const std::pair<std::uint8_t, char32_t> known[] = {
      {0x01, 0x263A}, {0x0D, 0x266A}, {0x1F, 0x25BC}, {0x41, 'A'},    {0x7F, 0x2302}, {0x92, 0x00C6},
      {0x9B, 0x00A2}, {0x9F, 0x0192}, {0xAD, 0x00A1}, {0xB0, 0x2591}, {0xC9, 0x2554}, {0xCD, 0x2550},
      {0xDB, 0x2588}, {0xDF, 0x2580}, {0xE6, 0x00B5}, {0xEE, 0x03B5}, {0xFF, 0x00A0},
  };
  for (auto [byte, cp] : known) EXPECT_EQ(cp437::to_unicode(byte), cp) << static_cast<int>(byte);
}

TEST(Cp437, TypedCharactersMapBackToTheirByte) {
  for (int b = 0x20; b < 0x100; ++b) {
    if (b == 0x7F) continue;
    EXPECT_EQ(cp437::from_unicode(cp437::to_unicode(static_cast<std::uint8_t>(b))), b) << b;
  }
  // The graphic forms of control bytes are not keys: a pasted ♪ must not end the line.
  for (int b = 0x01; b < 0x20; ++b) {
    EXPECT_EQ(cp437::from_unicode(cp437::to_unicode(static_cast<std::uint8_t>(b))), std::nullopt) << b;
  }
  EXPECT_EQ(cp437::from_unicode(0x2302), std::nullopt);
  EXPECT_EQ(cp437::from_unicode(0x03B2), 0xE1);  // beta typed for the sharp s
  EXPECT_EQ(cp437::from_unicode(0x03BC), 0xE6);
  EXPECT_EQ(cp437::from_unicode(0x2126), 0xEA);
  for (char32_t none : {U'\0', U'\x1b', U'\x7f', U'\x85', U'€', U'😀'}) {
    EXPECT_EQ(cp437::from_unicode(none), std::nullopt) << static_cast<unsigned>(none);
  }
}

TEST(Cp437, Utf8Encoding) {
  const std::pair<char32_t, std::string> cases[] = {
      {U'A', "A"},
      {0xE9, "\xc3\xa9"},
      {0x2554, "\xe2\x95\x94"},
      {0x1F600, "\xf0\x9f\x98\x80"},
  };
  for (const auto& [cp, bytes] : cases) {
    std::string out;
    cp437::append_utf8(out, cp);
    EXPECT_EQ(out, bytes);
  }
}

}  // namespace
}  // namespace tvg
