// Terminal input bytes -> keys. Pure: fed bytes, it queues the keys they
// make; it never reads a descriptor or a clock. A lone Esc is only known by
// silence, so the keyboard asks holding_escape() and, after a pause with no
// further byte, calls flush(). The bytes of an awaited answer of the
// terminal's are split off here and read by terminal_replies.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "console/keys.hpp"
#include "console/terminal_encoding.hpp"
#include "console/terminal_replies.hpp"

namespace tvg {

struct KeyDecoderOptions {
  // What typed bytes 80..FF are: UTF-8, whose characters become their CP437
  // byte, or each the CP437 byte the encoding gives it (none: the key is
  // refused, Key::Kind::refused).
  TerminalEncoding encoding = TerminalEncoding::utf8();
  // The Linux console numbers Shift-F1..F8 as CSI 25~ .. 34~; rxvt numbers
  // the same codes Shift-F3..F10.
  bool linux_console = false;
  // A cursor-style query (DECRQSS) has been sent: ESC P starts its answer
  // rather than being Alt-P.
  bool expect_cursor_style = false;
  // A cursor-colour query (OSC 12 ; ?) has been sent: ESC ] starts its
  // answer, OSC 12 ; rgb:R/G/B ended by BEL or ST, rather than being Alt-].
  bool expect_cursor_colour = false;
};

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyDecoderOptions options = {});

  void feed(std::string_view bytes);

  bool has_key() const { return !keys_.empty(); }
  std::optional<Key> take_key();

  // True while the bytes held could still be a lone Esc or an Alt prefix:
  // a silence decides them (flush()).
  bool holding_escape() const;
  // The silence came: a held ESC becomes the Esc key (ESC ESC: Alt-Esc),
  // ESC [ / ESC O / ESC P become Alt with that byte. Longer unfinished
  // sequences stay held: the rest of their bytes is on its way.
  void flush();

  // Forgets held bytes and queued keys (discard keys). The expectations
  // and the replies not yet taken stay.
  void reset();

  // Each answer is expected once: once it has come (or something that
  // started as one turned out to be none), no more is.
  void expect_cursor_style(bool on) { options_.expect_cursor_style = on; }
  bool expecting_cursor_style() const { return options_.expect_cursor_style; }
  void expect_cursor_colour(bool on) { options_.expect_cursor_colour = on; }
  bool expecting_cursor_colour() const { return options_.expect_cursor_colour; }
  // The terminal's answers, in the order they came, each once. The keys do
  // not include them; whoever keeps the terminal's state takes them.
  std::optional<TerminalReply> take_reply();

 private:
  enum class State : std::uint8_t {
    ground,
    escape,
    csi,
    csi_linux,
    ss3,
    reply,         // an awaited answer's text (reply_)
    reply_escape,  // ESC inside it: ST, or the text was typed after all
    utf8
  };
  enum class Action : std::uint8_t;
  struct Transition;
  static const Transition& transition_for(State state, std::uint8_t byte);

  void step(std::uint8_t byte);
  void run(Action action, std::uint8_t byte);
  void resolve_escape_prefix();
  void escape_emit(std::uint8_t byte);
  void start_sequence();
  void add_digit(std::uint8_t byte);
  void next_parameter();
  void finish_csi(std::uint8_t final_byte);
  void finish_ss3(std::uint8_t final_byte);
  bool& awaiting(TerminalReply::Kind kind);
  void begin_reply(std::uint8_t introducer);
  void reply_byte(std::uint8_t byte);
  void end_reply(std::uint8_t terminator);
  void give_back_reply();
  void utf8_start(std::uint8_t byte);
  void utf8_continue(std::uint8_t byte);
  void emit_byte(std::uint8_t byte, std::uint8_t mods);
  void emit_name(KeyName name, std::uint8_t mods);

  static constexpr std::size_t max_parameters = 4;

  KeyDecoderOptions options_;
  State state_ = State::ground;
  bool alt_ = false;                  // an ESC prefix came before this key
  bool sequence_odd_ = false;         // private marker or intermediate: no key of ours
  std::uint8_t parameter_count_ = 0;  // parameters begun in the current sequence
  int parameters_[max_parameters] = {};
  std::uint32_t code_point_ = 0;
  std::uint8_t utf8_left_ = 0;
  std::uint8_t utf8_length_ = 0;
  const ReplyGrammar* reply_ = nullptr;  // the answer being read
  bool reply_after_escape_ = false;      // ESC ESC opened it: the first ESC was typed
  char reply_text_[kLongestReplyText] = {};
  std::size_t reply_length_ = 0;
  std::deque<Key> keys_;
  std::deque<TerminalReply> replies_;
};

}  // namespace tvg
