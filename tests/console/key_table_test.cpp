// What each key does in the line editor, keyboard and redirected input.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/line_editor.hpp"

namespace tvg {
namespace {

struct KeyCase {
  Key key;
  EditAction keyboard;
  EditAction redirected;  // for byte keys; named keys do not come from a stream
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << "kind " << static_cast<int>(c.key.kind) << " byte " << static_cast<int>(c.key.byte) << " name "
      << static_cast<int>(c.key.name) << " mods " << static_cast<int>(c.key.mods);
}

using A = EditAction;
KeyCase byte(std::uint8_t b, A both) { return {Key::of_byte(b), both, both}; }
KeyCase byte(std::uint8_t b, A keyboard, A redirected) { return {Key::of_byte(b), keyboard, redirected}; }
KeyCase named(KeyName n, std::uint8_t m, A a) { return {Key::of_name(n, m), a, a}; }
KeyCase alt(std::uint8_t b, A a) { return {Key::of_byte(b, mods::alt), a, a}; }

class KeyTable : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, MapsTheKeyToItsAction) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(action_for_key(c.key, false), c.keyboard);
  if (c.key.kind == Key::Kind::byte && c.key.mods == 0) {
    EXPECT_EQ(action_for_key(c.key, true), c.redirected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    ControlBytes, KeyTable,
    testing::Values(byte(0x0D, A::enter), byte(0x0A, A::insert_off, A::discard), byte(0x08, A::backspace),
                    byte(0x1D, A::left), byte(0x1C, A::right), byte(0x0B, A::home), byte(0x0E, A::end),
                    byte(0x02, A::word_left), byte(0x06, A::word_right), byte(0x05, A::erase_to_end),
                    byte(0x1B, A::erase_line), byte(0x15, A::erase_line), byte(0x12, A::toggle_insert),
                    byte(0x09, A::tab), byte(0x14, A::toggle_key_numbers), byte(0x03, A::break_key),
                    byte(0x07, A::beep), byte(0x0C, A::beep), byte(0x1E, A::beep), byte(0x1F, A::beep),
                    byte(0x00, A::beep), byte(0x1A, A::discard), byte(0xFD, A::discard, A::type)));

INSTANTIATE_TEST_SUITE_P(TypedBytes, KeyTable,
                         testing::Values(byte(0x01, A::type), byte(0x04, A::type), byte(0x0F, A::type),
                                         byte(0x10, A::type), byte(0x11, A::type), byte(0x13, A::type),
                                         byte(0x16, A::type), byte(0x19, A::type), byte(0x20, A::type),
                                         byte('a', A::type), byte(0x7F, A::type), byte(0x80, A::type),
                                         byte(0xFC, A::type), byte(0xFE, A::type), byte(0xFF, A::type)));

INSTANTIATE_TEST_SUITE_P(
    NamedKeys, KeyTable,
    testing::Values(
        named(KeyName::left, 0, A::left), named(KeyName::right, 0, A::right),
        named(KeyName::home, 0, A::home), named(KeyName::end, 0, A::end),
        named(KeyName::left, mods::ctrl, A::word_left), named(KeyName::right, mods::ctrl, A::word_right),
        named(KeyName::end, mods::ctrl, A::erase_to_end), named(KeyName::insert, 0, A::toggle_insert),
        named(KeyName::del, 0, A::del), named(KeyName::left, mods::shift, A::left),
        named(KeyName::right, mods::shift | mods::ctrl, A::word_right), named(KeyName::up, 0, A::beep),
        named(KeyName::down, 0, A::beep), named(KeyName::home, mods::ctrl, A::beep),
        named(KeyName::page_down, mods::ctrl, A::beep), named(KeyName::page_up, 0, A::beep),
        named(KeyName::page_down, 0, A::beep), named(KeyName::page_up, mods::ctrl, A::beep),
        named(KeyName::tab, mods::shift, A::beep), named(KeyName::print_screen, mods::ctrl, A::beep),
        named(KeyName::f1, mods::shift, A::beep), named(KeyName::f10, mods::ctrl, A::beep),
        named(KeyName::f5, mods::alt, A::beep), named(KeyName::f11, mods::shift, A::beep),
        named(KeyName::f12, mods::alt, A::beep), named(KeyName::f1, 0, A::nothing),
        named(KeyName::f12, 0, A::nothing), named(KeyName::left, mods::alt, A::nothing),
        named(KeyName::up, mods::ctrl, A::nothing), named(KeyName::del, mods::ctrl, A::nothing),
        named(KeyName::print_screen, 0, A::nothing), named(KeyName::tab, mods::ctrl, A::nothing)));

INSTANTIATE_TEST_SUITE_P(AltKeys, KeyTable,
                         testing::Values(alt('1', A::beep), alt('0', A::beep), alt('-', A::beep),
                                         alt('=', A::beep), alt('a', A::beep), alt('Z', A::beep),
                                         alt(',', A::nothing), alt(0x85, A::nothing)));

// Alt with each key of the top row beeps: Alt-1 to Alt-9, Alt-0, Alt--, Alt-=.
TEST(KeyTable, EveryAltOfTheTopRowBeeps) {
  for (const char c : std::string("1234567890-=")) {
    EXPECT_EQ(action_for_key(Key::of_byte(static_cast<std::uint8_t>(c), mods::alt), false), A::beep) << c;
  }
}

TEST(KeyTable, ARefusedCharacterBeeps) { EXPECT_EQ(action_for_key(Key{Key::Kind::refused}, false), A::beep); }

TEST(KeyTable, EndsAndBreaksFromEitherSource) {
  EXPECT_EQ(action_for_key(Key{Key::Kind::break_key}, false), A::break_key);
  EXPECT_EQ(action_for_key(Key{Key::Kind::end_of_input}, true), A::end_of_input);
}

}  // namespace
}  // namespace tvg
