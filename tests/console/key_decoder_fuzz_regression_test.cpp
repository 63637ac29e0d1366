// Inputs the fuzz targets found to break the key decoder, kept as cases.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/key_decoder.hpp"

namespace tvg {
namespace {

// A cursor-style answer whose number does not fit an int must not be read
// with an overflow: 4294967298 wraps to 2 in 32 bits, which would pass for
// a real cursor style and be restored at the end.
TEST(KeyDecoderFuzzRegression, OverlongCursorStyleNumberIsNoStyle) {
  for (const std::string number : {"4294967298", "222212221222212221"}) {
    KeyDecoder decoder({.expect_cursor_style = true});
    decoder.feed("\x1bP1$r" + number + " q\x1b\\");
    EXPECT_FALSE(decoder.has_key()) << number;
    EXPECT_FALSE(decoder.expecting_cursor_style()) << number;
    if (const std::optional<TerminalReply> reply = decoder.take_reply()) {
      EXPECT_FALSE(reply->cursor_shape >= 0 && reply->cursor_shape <= 6)
          << number << " read as style " << reply->cursor_shape;
    }
  }
}

}  // namespace
}  // namespace tvg
