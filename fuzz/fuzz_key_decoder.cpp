// Fuzzes the key decoder with arbitrary terminal bytes, cut into pieces by the
// input itself. The first byte picks the options; then each piece is a header
// byte (length in the low six bits; 0x40: a silence follows it, 0x80: the keys
// are discarded after it) and that many bytes. Three decoders read the same
// bytes, whole between silences, piece by piece, and byte by byte with the keys
// taken after every byte; they must give the same keys, hold the same escape
// and report the same answers of the terminal's. After a discard the decoder
// must act as a new one that still expects what it expected.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/key_decoder.hpp"
#include "console/keys.hpp"
#include "fuzz_check.hpp"

namespace {

using tvg::Key;
using tvg::KeyDecoder;

void check_key(const Key& key) {
  switch (key.kind) {
    case Key::Kind::byte:
      FUZZ_CHECK(key.name == tvg::KeyName::none, "a byte key has no name");
      // Keypad keys come as their bytes with Shift or Ctrl; Alt is the usual.
      FUZZ_CHECK((key.mods & ~(tvg::mods::shift | tvg::mods::alt | tvg::mods::ctrl)) == 0,
                 "known modifiers only");
      break;
    case Key::Kind::named:
      FUZZ_CHECK(key.name != tvg::KeyName::none && key.name <= tvg::KeyName::f12,
                 "a named key has a known name");
      FUZZ_CHECK(key.byte == 0, "a named key has no byte");
      FUZZ_CHECK((key.mods & ~(tvg::mods::shift | tvg::mods::alt | tvg::mods::ctrl)) == 0,
                 "known modifiers only");
      break;
    default: FUZZ_CHECK(false, "the decoder makes byte and named keys only");
  }
}

// One decoder with everything it has given so far.
struct Reader {
  explicit Reader(tvg::KeyDecoderOptions options) : decoder(options) {}

  void take_keys() {
    while (decoder.has_key()) {
      const std::optional<Key> key = decoder.take_key();
      FUZZ_CHECK(key.has_value(), "has_key promises a key");
      check_key(*key);
      keys.push_back(*key);
    }
    FUZZ_CHECK(!decoder.take_key().has_value(), "no key after has_key said none");
  }
  // The keyboard's silence: a held escape is decided.
  void silence() {
    if (decoder.holding_escape()) decoder.flush();
    FUZZ_CHECK(!decoder.holding_escape(), "a silence decides a held escape");
    take_keys();
    while (std::optional<tvg::TerminalReply> reply = decoder.take_reply())
      replies.push_back(std::move(*reply));
  }

  KeyDecoder decoder;
  std::vector<Key> keys;
  std::vector<tvg::TerminalReply> replies;
};

void check_same(const Reader& a, const Reader& b, const char* what) {
  FUZZ_CHECK(a.keys == b.keys, what);
  FUZZ_CHECK(a.replies == b.replies, what);
  FUZZ_CHECK(a.decoder.holding_escape() == b.decoder.holding_escape(), what);
  FUZZ_CHECK(a.decoder.expecting_cursor_style() == b.decoder.expecting_cursor_style(), what);
  FUZZ_CHECK(a.decoder.expecting_cursor_colour() == b.decoder.expecting_cursor_colour(), what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  tvg::KeyDecoderOptions options;
  if ((data[0] & 1) != 0) options.encoding = tvg::TerminalEncoding::cp437();
  options.linux_console = (data[0] & 2) != 0;
  options.expect_cursor_style = (data[0] & 4) != 0;
  options.expect_cursor_colour = (data[0] & 8) != 0;

  Reader whole(options);
  Reader pieces(options);
  Reader bytes(options);
  // A new decoder made at the last discard, and how many keys `whole` had then.
  std::optional<Reader> fresh(std::in_place, options);
  std::size_t whole_keys_at_reset = 0;
  std::size_t whole_replies_at_reset = 0;

  std::string held_for_whole;  // bytes since the last silence
  std::size_t bytes_fed = 0;
  std::size_t at = 1;
  while (at < size) {
    const std::uint8_t header = data[at++];
    const std::size_t length = std::min<std::size_t>(header & 0x3F, size - at);
    const std::string_view piece(reinterpret_cast<const char*>(data + at), length);
    at += length;
    bytes_fed += length;

    held_for_whole.append(piece);
    pieces.decoder.feed(piece);
    for (std::size_t i = 0; i < piece.size(); ++i) {
      bytes.decoder.feed(piece.substr(i, 1));
      bytes.take_keys();
    }
    const bool silence = (header & 0x40) != 0 || (header & 0x80) != 0 || at >= size;
    if (!silence) continue;

    whole.decoder.feed(held_for_whole);
    fresh->decoder.feed(held_for_whole);
    held_for_whole.clear();
    for (Reader* r : {&whole, &pieces, &bytes, &*fresh}) r->silence();
    check_same(whole, pieces, "fed in pieces as fed whole");
    check_same(whole, bytes, "fed byte by byte as fed whole");
    FUZZ_CHECK(whole.keys.size() <= bytes_fed, "no more keys than bytes");

    const std::vector<Key> since_reset(whole.keys.begin() + static_cast<std::ptrdiff_t>(whole_keys_at_reset),
                                       whole.keys.end());
    const std::vector<tvg::TerminalReply> replies_since(
        whole.replies.begin() + static_cast<std::ptrdiff_t>(whole_replies_at_reset), whole.replies.end());
    FUZZ_CHECK(since_reset == fresh->keys, "after a discard, keys as from a new decoder");
    FUZZ_CHECK(replies_since == fresh->replies, "after a discard, answers as to a new decoder");

    if ((header & 0x80) != 0) {
      for (Reader* r : {&whole, &pieces, &bytes}) {
        r->decoder.reset();
        FUZZ_CHECK(!r->decoder.has_key() && !r->decoder.holding_escape(), "a discard leaves nothing held");
      }
      tvg::KeyDecoderOptions now = options;
      now.expect_cursor_style = whole.decoder.expecting_cursor_style();
      now.expect_cursor_colour = whole.decoder.expecting_cursor_colour();
      fresh.emplace(now);
      whole_keys_at_reset = whole.keys.size();
      whole_replies_at_reset = whole.replies.size();
    }
  }
  return 0;
}
