// The terminal's answers to the queries sent at start, read from their text:
// the bytes between the answer's opening (ESC and an introducer byte) and its
// terminator. Pure: the key decoder finds where an answer's bytes start and
// end among the typed ones and asks here, byte by byte, whether they can
// still be one, then what the whole of them says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tvg {

// An answer of the terminal to a query sent at start, found among the
// typed bytes and taken out of them.
struct TerminalReply {
  enum class Kind : std::uint8_t {
    cursor_shape,   // `cursor_shape`: the DECSCUSR value the terminal reported
    cursor_colour,  // `cursor_colour`: "rgb:" and three groups of 1 to 4 hex digits, lower case
  };
  Kind kind = Kind::cursor_shape;
  int cursor_shape = 0;
  std::string cursor_colour;

  static TerminalReply shape(int decscusr) { return {Kind::cursor_shape, decscusr, {}}; }
  static TerminalReply colour(std::string rgb) { return {Kind::cursor_colour, 0, std::move(rgb)}; }
  friend bool operator==(const TerminalReply&, const TerminalReply&) = default;
};

// What the whole text of an answer says, read at its terminator.
struct ReplyText {
  bool answered = false;               // it was the answer (false: typed keys after all)
  std::optional<TerminalReply> reply;  // what it tells, when it tells something we keep
};

// One answer's framing and grammar. Each is awaited once, from its query on.
struct ReplyGrammar {
  TerminalReply::Kind kind;
  std::uint8_t introducer;  // the byte after ESC that opens it
  bool ends_at_bell;        // BEL ends it as well as ST (ESC \)
  // Whether `text`, the bytes after the introducer so far, can still grow
  // into this answer; false once they cannot.
  bool (*may_grow)(std::string_view text);
  ReplyText (*read)(std::string_view text);
};

// No answer's text is longer: a reader needs no more room than this.
inline constexpr std::size_t kLongestReplyText = 24;

// The grammar of the answer that ESC `introducer` opens and a string
// terminator ends (DCS, OSC), or null. An answer framed as a control
// sequence (the device attributes, CSI ? ... c) would have a reader of its
// own, given the CSI's bytes up to their final byte.
const ReplyGrammar* string_reply_opened_by(std::uint8_t introducer);

}  // namespace tvg
