// Reading a music string: characters with blanks and tabs skipped and
// letters raised, one character of put-back, and the numbers that follow a
// command letter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tvg {

class MusicReader {
 public:
  explicit MusicReader(std::string_view text) : text_(text) {}

  // The next character, blanks and tabs skipped and a to z raised to A to Z;
  // nothing once the text is used up.
  std::optional<unsigned char> next();
  // Makes the character last taken the next one again.
  void put_back() { position_ = last_; }

  std::size_t position() const { return position_; }
  void seek(std::size_t position) { position_ = position; }

  // The number after "L", "N", "O", "P" or "T": its low 8 bits. Raises
  // run-time error 5 when none is given.
  std::uint8_t numeric_argument();
  // Digits from `first` on, 16 bits with wrap-around; "," and any other
  // non-digit end the number and are put back, ";" ends it and is used up.
  // A fifth digit followed by more text raises run-time error 5.
  std::uint16_t digits(unsigned char first);

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  std::size_t last_ = 0;
};

}  // namespace tvg
