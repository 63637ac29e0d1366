// What each key does to a line being edited, from the keyboard and from
// redirected input: "ab" typed, Home, the key, then "c" and Enter. The line
// and the beeps show the key's effect; the edit keys' finer behaviour is
// line_editor_test's.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/console_fixture.hpp"
#include "console/line_editor.hpp"

namespace tvg {
namespace {

using testing_support::ScriptedKeys;
using testing_support::TestConsole;

struct KeyCase {
  Key key;
  std::string keyboard;    // the line the script leaves, typed at the keyboard
  int beeps = 0;           // at the keyboard
  std::string redirected;  // the same bytes read from redirected input (byte keys only)
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of KeyCase.
// The casts matter for the byte: as a std::uint8_t it would print as a character, and a control
// code would garble the failure message.
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << "kind " << static_cast<int>(c.key.kind) << " byte " << static_cast<int>(c.key.byte) << " name "
      << static_cast<int>(c.key.name) << " mods " << static_cast<int>(c.key.mods);
}

struct Edited {
  std::string line;
  int beeps;
};

Edited edit_with(const Key& key, bool redirected) {
  TestConsole console;
  ScriptedKeys keys;
  keys.type("ab").key(Key::of_name(KeyName::home)).key(key).type("c").key(Key::of_byte(0x0D));
  LineEditor editor(console.screen, &console.screen, keys, redirected);
  const LineEditor::Result result = editor.read_line();
  EXPECT_EQ(result.ending, LineEditor::Ending::enter);
  return {result.line, console.music.waits};
}

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, DoesWhatItsKeyDoes) {
  const KeyCase& c = GetParam();
  const Edited at_keyboard = edit_with(c.key, false);
  EXPECT_EQ(at_keyboard.line, c.keyboard);
  EXPECT_EQ(at_keyboard.beeps, c.beeps);
  if (c.key.kind == Key::Kind::byte && c.key.mods == 0) {
    EXPECT_EQ(edit_with(c.key, true).line, c.redirected.empty() ? c.keyboard : c.redirected);
  }
}

// After Home the edit position is 0 in overwrite mode: "c" replaces the "a"
// where the key did nothing.
const std::string kUntouched = "cb";

KeyCase byte(std::uint8_t b, std::string line, int beeps = 0, std::string redirected = "") {
  return {Key::of_byte(b), std::move(line), beeps, std::move(redirected)};
}
KeyCase beeps(Key key) { return {key, kUntouched, 1, ""}; }
KeyCase does_nothing(Key key) { return {key, kUntouched, 0, ""}; }
KeyCase named(KeyName n, std::uint8_t m, std::string line) {
  return {Key::of_name(n, m), std::move(line), 0, ""};
}
KeyCase typed(std::uint8_t b) { return byte(b, std::string(1, static_cast<char>(b)) + "c"); }
Key name(KeyName n, std::uint8_t m = 0) { return Key::of_name(n, m); }
Key alt(std::uint8_t b) { return Key::of_byte(b, mods::alt); }

INSTANTIATE_TEST_SUITE_P(ControlBytes, KeyTable,
                         ::testing::Values(byte(0x08, "c"),         // Backspace at the start deletes at it
                                           byte(0x1D, kUntouched),  // left, at the start
                                           byte(0x1C, "ac"),        // right
                                           byte(0x0B, kUntouched),  // home
                                           byte(0x0E, "abc"),       // end
                                           byte(0x02, kUntouched),  // word left, at the start
                                           byte(0x06, "abc"),       // word right
                                           byte(0x05, "c"),         // erase to the end
                                           byte(0x1B, "c"), byte(0x15, "c"),  // erase the line
                                           byte(0x12, "cab"),                 // insert mode
                                           byte(0x09, "        c"),           // a tab stop's blanks
                                           byte(0x14, kUntouched),            // the key-number flag only
                                           byte(0x0A, kUntouched),  // insert off; a line feed read is dropped
                                           byte(0x07, kUntouched, 1), byte(0x0C, kUntouched, 1),
                                           byte(0x1E, kUntouched, 1), byte(0x1F, kUntouched, 1),
                                           byte(0x00, kUntouched, 1), byte(0x1A, kUntouched),  // dropped
                                           byte(0xFD, kUntouched, 0,
                                                "\xFD"
                                                "c")));  // dropped at the keyboard, typed when read

INSTANTIATE_TEST_SUITE_P(TypedBytes, KeyTable,
                         ::testing::Values(typed(0x01), typed(0x04), typed(0x0F), typed(0x10), typed(0x11),
                                           typed(0x13), typed(0x16), typed(0x19), typed(0x20), typed('a'),
                                           typed(0x7F), typed(0x80), typed(0xFC), typed(0xFE), typed(0xFF)));

INSTANTIATE_TEST_SUITE_P(
    NamedKeys, KeyTable,
    ::testing::Values(named(KeyName::left, 0, kUntouched), named(KeyName::right, 0, "ac"),
                      named(KeyName::home, 0, kUntouched), named(KeyName::end, 0, "abc"),
                      named(KeyName::left, mods::ctrl, kUntouched), named(KeyName::right, mods::ctrl, "abc"),
                      named(KeyName::end, mods::ctrl, "c"), named(KeyName::insert, 0, "cab"),
                      named(KeyName::del, 0, "c"), named(KeyName::left, mods::shift, kUntouched),
                      named(KeyName::right, mods::shift | mods::ctrl, "abc"), beeps(name(KeyName::up)),
                      beeps(name(KeyName::down)), beeps(name(KeyName::home, mods::ctrl)),
                      beeps(name(KeyName::page_down, mods::ctrl)), beeps(name(KeyName::page_up)),
                      beeps(name(KeyName::page_down)), beeps(name(KeyName::page_up, mods::ctrl)),
                      beeps(name(KeyName::tab, mods::shift)), beeps(name(KeyName::print_screen, mods::ctrl)),
                      beeps(name(KeyName::f1, mods::shift)), beeps(name(KeyName::f10, mods::ctrl)),
                      beeps(name(KeyName::f5, mods::alt)), beeps(name(KeyName::f11, mods::shift)),
                      beeps(name(KeyName::f12, mods::alt)), does_nothing(name(KeyName::f1)),
                      does_nothing(name(KeyName::f12)), does_nothing(name(KeyName::left, mods::alt)),
                      does_nothing(name(KeyName::up, mods::ctrl)),
                      does_nothing(name(KeyName::del, mods::ctrl)), does_nothing(name(KeyName::print_screen)),
                      does_nothing(name(KeyName::tab, mods::ctrl)), beeps(Key{Key::Kind::refused})));

// Alt with each key of the top row (Alt-1 to Alt-9, Alt-0, Alt--, Alt-=)
// and with a letter beeps; Alt with other keys does nothing.
std::vector<KeyCase> alt_keys() {
  std::vector<KeyCase> cases;
  for (const char c : std::string("1234567890-=aZ"))
    cases.push_back(beeps(alt(static_cast<std::uint8_t>(c))));
  cases.push_back(does_nothing(alt(',')));
  cases.push_back(does_nothing(alt(0x85)));
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AltKeys, KeyTable, ::testing::ValuesIn(alt_keys()));

}  // namespace
}  // namespace tvg
