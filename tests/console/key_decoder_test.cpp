// The key decoder against the byte sequences that real terminals send for
// each key: one table, fed whole and fed one byte at a time.
#include "console/key_decoder.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tvg {

// In tvg itself, not in an unnamed namespace, so that GoogleTest finds it
// by argument-dependent lookup.
// NOLINTNEXTLINE(misc-use-internal-linkage,misc-use-anonymous-namespace)
void PrintTo(const Key& key, std::ostream* os) {
  // Each kind prints just the fields that carry meaning for it.
  switch (key.kind) {
    // The casts print numbers where a byte would come out as a character. std::hex stays set on
    // the stream, so std::dec has to undo it before the modifiers are printed.
    case Key::Kind::byte: *os << "byte 0x" << std::hex << int(key.byte) << std::dec; break;
    case Key::Kind::named: *os << "name " << int(key.name); break;
    case Key::Kind::break_key: *os << "break"; break;
    case Key::Kind::end_of_input: *os << "end of input"; break;
    case Key::Kind::refused: *os << "refused"; break;
    case Key::Kind::resize: *os << "resize " << key.rows << "x" << key.columns; break;
  }
  if (key.mods) *os << " mods " << int(key.mods);
}

namespace {

// Bit flags, joined with | for combinations: C | S is Ctrl-Shift.
constexpr std::uint8_t S = mods::shift;
constexpr std::uint8_t A = mods::alt;
constexpr std::uint8_t C = mods::ctrl;

// Short builders for the expected keys in the tables: b for a byte key, n for a named key, both
// without modifiers unless given.
Key b(std::uint8_t byte, std::uint8_t m = 0) { return Key::of_byte(byte, m); }
Key n(KeyName name, std::uint8_t m = 0) { return Key::of_name(name, m); }

// Takes keys until the decoder has none ready. Comparing the whole list also catches extra,
// missing and reordered keys. Held bytes stay in the decoder, since nothing is flushed here.
std::vector<Key> drain(KeyDecoder& decoder) {
  std::vector<Key> keys;
  while (std::optional<Key> key = decoder.take_key()) keys.push_back(*key);
  return keys;
}

// One row: the bytes a terminal sends and all the keys they must give, in order. An empty key list
// means that the bytes are swallowed.
struct Case {
  const char* what;
  std::string bytes;
  std::vector<Key> keys;
  // By default no answer from the terminal is awaited, so ESC P and ESC ] read as Alt keys.
  KeyDecoderOptions options = {};
};

// The same bytes can mean different keys here: ESC [ 25 ~ is Shift-F1 with this option and
// Shift-F3 without it.
const KeyDecoderOptions linux_console{.linux_console = true};
// Bytes from 80 up are keys as they stand, not parts of UTF-8 characters.
const KeyDecoderOptions cp437_terminal{.encoding = TerminalEncoding::cp437()};
// Puts the decoder in the state after the query went out, when ESC P may begin the answer instead
// of being Alt-Shift-p.
const KeyDecoderOptions query_sent{.expect_cursor_style = true};
const KeyDecoderOptions colour_query_sent{.expect_cursor_colour = true};

// A Latin-1 terminal's typed bytes: e-diaeresis is CP437 89, the no-break
// space FF, A-tilde has no CP437 byte. Its glyphs are never looked at.
TerminalEncoding latin1() {
  // Starts with every entry at 0. The entry for C3, A-tilde, is left so, and the table below
  // expects a refused key for it.
  TypedBytes typed{};
  typed[0xEB] = 0x89;
  typed[0xA0] = 0xFF;
  return TerminalEncoding::codeset({}, typed);
}
const KeyDecoderOptions latin1_terminal{.encoding = latin1()};
// Expected for a locale character without a CP437 byte. A UTF-8 character without one gives no key
// at all.
const Key kRefused{Key::Kind::refused};

// The keys for ESC P followed by text that turns out to be no answer: Alt-P, then each character
// as a plain key. Nothing may be lost while the decoder waits to see whether an answer is coming.
std::vector<Key> typed_after_alt_p(std::string_view text) {
  std::vector<Key> keys{b('P', A)};
  for (char c : text) keys.push_back(b(static_cast<std::uint8_t>(c)));
  return keys;
}

// In xterm-style sequences the modifier parameter is 1 plus a sum of Shift 1, Alt 2 and Ctrl 4:
// ESC [ 1 ; 6 D has 6 - 1 = 5 = 4 + 1, so it is Ctrl-Shift-Left. rxvt marks modifiers by the final
// byte instead: $ for Shift, ^ for Ctrl, @ for both. A report such as ESC [ 12 ; 40 R shares its
// final with F3, and only row 1 with a modifier number in second place is read as the key.
const std::vector<Case>& cases() {
  using K = KeyName;
  // Some literals are split, as in "\x1b" "a", because a hex escape takes in every hex digit that
  // follows, and \x1ba would be a single escape. Rows with a 00 byte build the string with an
  // explicit length, since a plain literal would end at the first 00.
  static const std::vector<Case> table = {
      // Bytes of their own
      {"letters and digits", "aZ5", {b('a'), b('Z'), b('5')}},
      {"Enter, Tab, Ctrl-C, Ctrl-Z, Ctrl-Space", "\r\t\x03\x1a", {b(0x0D), b(0x09), b(0x03), b(0x1A)}},
      {"Ctrl-Space is byte 00", std::string("\0", 1), {b(0x00)}},
      {"Backspace 7F and Ctrl-Backspace 08 are both Backspace", "\x7f\x08", {b(0x08), b(0x08)}},
      {"Ctrl-\\ Ctrl-] Ctrl-^ Ctrl-_", "\x1c\x1d\x1e\x1f", {b(0x1C), b(0x1D), b(0x1E), b(0x1F)}},

      // xterm, VTE, Konsole, tmux
      {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {n(K::up), n(K::down), n(K::right), n(K::left)}},
      {"Home and End", "\x1b[H\x1b[F", {n(K::home), n(K::end)}},
      {"application cursor keys",
       "\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF",
       {n(K::up), n(K::down), n(K::right), n(K::left), n(K::home), n(K::end)}},
      {"arrows with each modifier",
       "\x1b[1;2A\x1b[1;3B\x1b[1;5C\x1b[1;6D\x1b[1;8H",
       {n(K::up, S), n(K::down, A), n(K::right, C), n(K::left, C | S), n(K::home, C | A | S)}},
      {"editing keys",
       "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {n(K::insert), n(K::del), n(K::page_up), n(K::page_down)}},
      {"editing keys with modifiers",
       "\x1b[2;5~\x1b[3;2~\x1b[5;5~\x1b[6;3~",
       {n(K::insert, C), n(K::del, S), n(K::page_up, C), n(K::page_down, A)}},
      {"F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {n(K::f1), n(K::f2), n(K::f3), n(K::f4)}},
      {"F1-F4 with modifiers",
       "\x1b[1;2P\x1b[1;5Q\x1b[1;3R\x1b[1;6S",
       {n(K::f1, S), n(K::f2, C), n(K::f3, A), n(K::f4, C | S)}},
      {"F5-F12",
       "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       {n(K::f5), n(K::f6), n(K::f7), n(K::f8), n(K::f9), n(K::f10), n(K::f11), n(K::f12)}},
      {"F5-F12 with modifiers", "\x1b[15;2~\x1b[21;5~\x1b[24;3~", {n(K::f5, S), n(K::f10, C), n(K::f12, A)}},
      {"Shift-Tab", "\x1b[Z", {n(K::tab, S)}},
      {"tmux Home and End", "\x1b[1~\x1b[4~", {n(K::home), n(K::end)}},
      {"Konsole F1-F4 with a modifier", "\x1bO2P\x1bO5R\x1bO3S", {n(K::f1, S), n(K::f3, C), n(K::f4, A)}},
      {"Konsole Shift-Enter, keypad Enter", "\x1bOM", {b(0x0D)}},
      {"Konsole Ctrl-Tab", "\x1b[27;5;9~", {b(0x09, C)}},

      // rxvt
      {"rxvt Home, End, F1-F4",
       "\x1b[7~\x1b[8~\x1b[11~\x1b[12~\x1b[13~\x1b[14~",
       {n(K::home), n(K::end), n(K::f1), n(K::f2), n(K::f3), n(K::f4)}},
      {"rxvt Shift arrows",
       "\x1b[a\x1b[b\x1b[c\x1b[d",
       {n(K::up, S), n(K::down, S), n(K::right, S), n(K::left, S)}},
      {"rxvt Ctrl arrows", "\x1bOa\x1bOd", {n(K::up, C), n(K::left, C)}},
      {"rxvt $ ^ @ finals",
       "\x1b[7$\x1b[8^\x1b[3@\x1b[2^\x1b[5^\x1b[6@",
       {n(K::home, S), n(K::end, C), n(K::del, C | S), n(K::insert, C), n(K::page_up, C),
        n(K::page_down, C | S)}},
      {"rxvt function keys with modifiers",
       "\x1b[23$\x1b[24^\x1b[11^\x1b[25~\x1b[34~\x1b[28^",
       {n(K::f11, S), n(K::f12, C), n(K::f1, C), n(K::f3, S), n(K::f10, S), n(K::f5, C | S)}},
      {"rxvt Alt: ESC before the sequence",
       "\x1b\x1b[A\x1b\x1b[a\x1b\x1b[3~",
       {n(K::up, A), n(K::up, S | A), n(K::del, A)}},

      // Linux console
      {"Linux F1-F5",
       "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       {n(K::f1), n(K::f2), n(K::f3), n(K::f4), n(K::f5)},
       linux_console},
      {"Linux Shift-F1..F8",
       "\x1b[25~\x1b[26~\x1b[28~\x1b[34~",
       {n(K::f1, S), n(K::f2, S), n(K::f3, S), n(K::f8, S)},
       linux_console},
      {"Linux Alt-F1 prefix", "\x1b\x1b[[A", {n(K::f1, A)}, linux_console},

      // Alt as an ESC prefix
      {"Alt with a letter, a capital, a digit",
       "\x1b"
       "a\x1b"
       "A\x1b"
       "1",
       {b('a', A), b('A', A), b('1', A)}},
      {"Alt-Backspace, Alt-Enter, Alt-Tab", "\x1b\x7f\x1b\r\x1b\t", {b(0x08, A), b(0x0D, A), b(0x09, A)}},
      {"Ctrl-Alt-a, Ctrl-Alt-Space", std::string("\x1b\x01\x1b\0", 4), {b(0x01, A), b(0x00, A)}},
      {"Alt-Shift-p without a query out", "\x1bPx", {b('P', A), b('x')}},
      {"Alt with a typed UTF-8 character", "\x1b\xc3\xa9", {b(0x82, A)}},
      {"Alt-Esc then a letter",
       "\x1b\x1b"
       "a",
       {b(0x1B, A), b('a')}},

      // Typed UTF-8 characters
      {"accented letters to CP437", "\xc3\xa9\xc3\x87\xc3\xbf", {b(0x82), b(0x80), b(0x98)}},
      {"box and block glyphs", "\xe2\x95\x94\xe2\x96\x88", {b(0xC9), b(0xDB)}},
      {"no-break space is FF", "\xc2\xa0", {b(0xFF)}},
      {"a character without a CP437 byte is dropped",
       "x\xe2\x82\xac"
       "y\xf0\x9f\x98\x80z",
       {b('x'), b('y'), b('z')}},
      {"glyphs of control bytes are not keys", "\xe2\x99\xaa\xe2\x86\x90\xe2\x99\xa5", {}},
      {"invalid UTF-8 is dropped, the next byte kept", "\xc0\x80\x80\xc3x\xed\xa0\x80y", {b('x'), b('y')}},
      {"C1 control in UTF-8 is dropped",
       "\xc2\x9b"
       "A",
       {b('A')}},
      {"raw bytes on a CP437 terminal", "\x82\xdb\xff", {b(0x82), b(0xDB), b(0xFF)}, cp437_terminal},
      {"a locale's own characters, one without a CP437 byte refused",
       "\xeb\xc3\xa0\x1b\xeb",
       {b(0x89), kRefused, b(0xFF), b(0x89, A)},
       latin1_terminal},

      // A broken sequence gives back the byte that broke it, without the
      // Alt of the ESC before the sequence
      {"ESC ESC [ and a control byte", "\x1b\x1b[\x01", {b(0x01)}},
      {"ESC and broken UTF-8",
       "\x1b\xc3"
       "a",
       {b('a')}},
      {"a space inside a sequence is part of it", "\x1b[2 qA\x1b[1 ~", {b('A')}},

      // Replies and unknown sequences
      {"cursor position reports are no keys", "\x1b[12;40R\x1b[3;1Rk", {b('k')}},
      {"xterm Shift-F3 looks like a report of row 1 and is F3", "\x1b[1;2R", {n(K::f3, S)}},
      {"unknown sequences end at their final",
       "\x1b[200~\x1b[?1;2c\x1b[99~\x1b[1;5E\x1b]x",
       {b(']', A), b('x')}},
      {"a byte that breaks a sequence is still a key", "\x1b[1\x03", {b(0x03)}},
      {"ESC inside a sequence starts a new one", "\x1b[1;\x1b[B", {n(K::down)}},
      {"cursor-style answer among keys", "a\x1bP1$r2 q\x1b\\b", {b('a'), b('b')}, query_sent},
      {"not-understood answer", "\x1bP0$r\x1b\\c", {b('c')}, query_sent},
      {"Alt-Shift-p while an answer is awaited", "\x1bPab", {b('P', A), b('a'), b('b')}, query_sent},
      {"Esc typed just before the answer", "\x1b\x1bP1$r2 q\x1b\\", {b(0x1B)}, query_sent},
      {"ESC ESC P that is no answer reads as if none were awaited",
       "\x1b\x1bPx",
       {b(0x1B, A), b('P'), b('x')},
       query_sent},
      {"text after Alt-Shift-p that looks like an answer is not swallowed",
       "\x1bP0$r abcdefghijklmnopqrstuvwxyz", typed_after_alt_p("0$r abcdefghijklmnopqrstuvwxyz"),
       query_sent},
      {"cursor-colour answer ended by BEL",
       "a\x1b]12;rgb:ffff/aaaa/0000\ab",
       {b('a'), b('b')},
       colour_query_sent},
      {"cursor-colour answer ended by ST", "a\x1b]12;rgb:f/a/0\x1b\\b", {b('a'), b('b')}, colour_query_sent},
      {"Alt-] while a colour answer is awaited", "\x1b]x", {b(']', A), b('x')}, colour_query_sent},
      {"an answer of another colour is typed text",
       "\x1b]11;rgb:0/0/0\a",
       {b(']', A), b('1'), b('1'), b(';'), b('r'), b('g'), b('b'), b(':'), b('0'), b('/'), b('0'), b('/'),
        b('0'), b(0x07)},
       colour_query_sent},
      {"a colour answer cut short is typed text",
       "\x1b]12;rgb:0/0\a",
       {b(']', A), b('1'), b('2'), b(';'), b('r'), b('g'), b('b'), b(':'), b('0'), b('/'), b('0'), b(0x07)},
       colour_query_sent},
  };
  return table;
}

// Runs each row twice, because a read from a terminal may cut a sequence at any point and the keys
// must not depend on where.
TEST(KeyDecoder, SequencesFromEveryTerminalFamily) {
  for (const Case& c : cases()) {
    KeyDecoder whole(c.options);
    whole.feed(c.bytes);
    EXPECT_EQ(drain(whole), c.keys) << c.what << " (fed whole)";
    // No row may end on an undecided ESC: drain does not flush, so a key still held would be
    // missing from the list.
    EXPECT_FALSE(whole.holding_escape()) << c.what;

    // A fresh decoder is needed, because an answer in the first run ends the waiting and would
    // change how the bytes are read.
    KeyDecoder split(c.options);
    // The loop goes by size(), so 00 bytes are fed as well. Each piece is a view into c.bytes, not
    // a copy.
    for (std::size_t at = 0; at < c.bytes.size(); ++at) split.feed(std::string_view(c.bytes).substr(at, 1));
    EXPECT_EQ(drain(split), c.keys) << c.what << " (fed one byte at a time)";
  }
}

// After ESC alone the decoder cannot know whether Esc was pressed or an Alt key or sequence is
// starting. It holds the bytes, and flush tells it that nothing more came.
TEST(KeyDecoder, SilenceTellsLoneEscFromAlt) {
  struct Silence {
    const char* what;
    std::string before;
    // The keys that flush must release for the bytes in before.
    std::vector<Key> at_silence;
  };
  // ESC [ and ESC O are held because they also begin the sequences for arrows and function keys.
  // ESC P and ESC ] are held only while an answer is awaited.
  const std::vector<Silence> table = {
      {"lone Esc", "\x1b", {b(0x1B)}},
      {"Alt-Esc", "\x1b\x1b", {b(0x1B, A)}},
      {"Alt-[", "\x1b[", {b('[', A)}},
      {"Alt-O", "\x1bO", {b('O', A)}},
      {"Alt-P while an answer is awaited", "\x1bP", {b('P', A)}},
      {"Alt-] while an answer is awaited", "\x1b]", {b(']', A)}},
  };
  for (const Silence& s : table) {
    // Both answers are awaited for the sake of the last two rows. The other rows must come out the
    // same regardless.
    KeyDecoder decoder({.expect_cursor_style = true, .expect_cursor_colour = true});
    decoder.feed(s.before);
    EXPECT_TRUE(decoder.holding_escape()) << s.what;
    // A key given out at this point would be a guess: one more byte could still turn the ESC into
    // something else.
    EXPECT_FALSE(decoder.has_key()) << s.what << ": decided before the silence";
    decoder.flush();
    EXPECT_EQ(drain(decoder), s.at_silence) << s.what;
    EXPECT_FALSE(decoder.holding_escape()) << s.what;
  }

  // The counterpart to the Alt rows of the big table: ESC and a without a flush in between are the
  // single key Alt-a.
  KeyDecoder decoder;
  decoder.feed("\x1b");
  decoder.flush();
  decoder.feed("a");
  EXPECT_EQ(drain(decoder), (std::vector<Key>{b(0x1B), b('a')})) << "Esc, a pause, then a: two keys";
}

// Unlike ESC [ alone, which a silence turns into Alt-[, a sequence with parameters can no longer
// be a typed Alt key.
TEST(KeyDecoder, UnfinishedSequenceWaitsForItsRest) {
  KeyDecoder decoder;
  decoder.feed("\x1b[1;5");
  // Held bytes are not reported as a held escape here, so a caller can tell that a silence would
  // decide nothing.
  EXPECT_FALSE(decoder.holding_escape());
  decoder.flush();  // a silence does not cut a sequence that has begun
  EXPECT_FALSE(decoder.has_key());
  decoder.feed("C");
  // The two pieces join to ESC [ 1 ; 5 C. The 5 less 1 is 4, Ctrl, and the final C is Right.
  EXPECT_EQ(drain(decoder), (std::vector<Key>{n(KeyName::right, C)}));
}

// An answer travels in the same byte stream as the keys. It must come out through take_reply and
// leave no key behind.
TEST(KeyDecoder, CursorStyleAnswerIsTakenOnce) {
  KeyDecoder decoder(query_sent);
  decoder.feed("\x1bP1$r4 q\x1b\\");
  EXPECT_FALSE(decoder.has_key());
  EXPECT_EQ(decoder.take_reply(), TerminalReply::shape(4));
  // Taking the reply removes it, so the second call finds nothing.
  EXPECT_EQ(decoder.take_reply(), std::nullopt);
  EXPECT_FALSE(decoder.expecting_cursor_style());
  decoder.feed("\x1bP");  // answered: ESC P is Alt-Shift-p again, at once
  // No flush is needed: with the waiting over, ESC P is decided as soon as the P arrives.
  EXPECT_EQ(drain(decoder), (std::vector<Key>{b('P', A)}));

  // A terminal that does not understand the query answers with 0 instead of 1. That gives no reply
  // but still ends the waiting, or Alt-Shift-p would go on being held.
  KeyDecoder refused(query_sent);
  refused.feed("\x1bP0$r\x1b\\");
  EXPECT_EQ(refused.take_reply(), std::nullopt);
  EXPECT_FALSE(refused.expecting_cursor_style());
}

// Only the answer's checked form is kept: it goes back to the terminal at
// the end. Five hex digits in a group are no answer.
TEST(KeyDecoder, CursorColourAnswerIsTakenOnceAndChecked) {
  KeyDecoder decoder(colour_query_sent);
  decoder.feed("\x1b]12;rgb:FfFf/00/A\x1b\\");
  EXPECT_FALSE(decoder.has_key());
  // Digits are put in lower case while the length of each group is kept: FfFf/00/A becomes
  // ffff/00/a.
  EXPECT_EQ(decoder.take_reply(), TerminalReply::colour("rgb:ffff/00/a"));
  EXPECT_EQ(decoder.take_reply(), std::nullopt);
  EXPECT_FALSE(decoder.expecting_cursor_colour());
  decoder.feed("\x1b]");  // answered: ESC ] is Alt-] again, at once
  EXPECT_EQ(drain(decoder), (std::vector<Key>{b(']', A)}));

  // A malformed colour answer does not count as the answer. The decoder goes on waiting, and the
  // bytes come out as typed keys, beginning with Alt-] for ESC ].
  KeyDecoder overlong(colour_query_sent);
  overlong.feed("\x1b]12;rgb:fffff/0/0\a");
  EXPECT_EQ(overlong.take_reply(), std::nullopt);
  EXPECT_TRUE(overlong.expecting_cursor_colour());
  EXPECT_EQ(drain(overlong).front(), b(']', A));

  // Both answers awaited: reported in the order they came, the keys around
  // them kept apart.
  for (const bool shape_first : {true, false}) {
    const std::string shape = "\x1bP1$r2 q\x1b\\";
    const std::string colour = "\x1b]12;rgb:1/2/3\a";
    KeyDecoder both({.expect_cursor_style = true, .expect_cursor_colour = true});
    // The answers follow each other without a gap, so the end of the first must not swallow the
    // ESC that opens the second.
    both.feed("x" + (shape_first ? shape + colour : colour + shape) + "y");
    EXPECT_EQ(drain(both), (std::vector<Key>{b('x'), b('y')}));
    // Replies queue up until they are taken, so the second answer must not overwrite the first.
    const std::vector<TerminalReply> in_order =
        shape_first ? std::vector{TerminalReply::shape(2), TerminalReply::colour("rgb:1/2/3")}
                    : std::vector{TerminalReply::colour("rgb:1/2/3"), TerminalReply::shape(2)};
    for (const TerminalReply& expected : in_order) EXPECT_EQ(both.take_reply(), expected);
    EXPECT_EQ(both.take_reply(), std::nullopt);
  }
}

// Before the reset there are two finished keys, a and b, and an unfinished ESC [ 1 ; sequence.
// Both kinds of state have to go.
TEST(KeyDecoder, ResetDropsHeldBytesAndKeys) {
  KeyDecoder decoder;
  decoder.feed("ab\x1b[1;");
  decoder.reset();
  EXPECT_FALSE(decoder.has_key());
  decoder.feed("C");
  // Had the sequence survived, this C would have completed it as an arrow key instead of being a
  // typed letter.
  EXPECT_EQ(drain(decoder), (std::vector<Key>{b('C')}))
      << "the dropped sequence must not swallow the next key";
}

}  // namespace
}  // namespace tvg
