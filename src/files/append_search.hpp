// Where a new application goes in an answer file: the first end-of-text byte
// (0x1A) among the file's last 128 bytes, else its end. The channels append
// there, and the export reads a file up to there.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace tvg {

inline constexpr std::uint64_t kAppendSearchLength = 128;
inline constexpr char kEndOfText = 0x1A;

// The offset the search starts from in a file of `length` bytes.
constexpr std::uint64_t append_search_start(std::uint64_t length) {
  return length > kAppendSearchLength ? length - kAppendSearchLength : 0;
}

// The append position within the bytes read from the search's start.
constexpr std::size_t append_mark(std::string_view last_bytes) {
  return std::min(last_bytes.find(kEndOfText), last_bytes.size());
}

}  // namespace tvg
