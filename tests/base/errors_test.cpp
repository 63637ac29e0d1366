// The error table's messages, and that no two statements share a location
// (each report's location and its form are the flow and end-to-end tests').
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.hpp"
#include "base/sites.hpp"
#include "base/upper_case.hpp"

namespace tvg {
namespace {

TEST(ErrorTable, EveryNumberHasItsMessageOrUnprintable) {
  const std::vector<std::pair<int, std::string>> known{{5, "Illegal function call"},
                                                       {6, "Overflow"},
                                                       {7, "Out of memory"},
                                                       {13, "Type mismatch"},
                                                       {14, "Out of string space"},
                                                       {52, "Bad file name or number"},
                                                       {61, "Disk full"},
                                                       {62, "Input past end of file"},
                                                       {64, "Bad file name"},
                                                       {75, "Path/File access error"},
                                                       {76, "Path not found"},
                                                       {255, "Unprintable error"}};
  for (const auto& [n, text] : known) EXPECT_EQ(error_message(n), text) << n;
  const std::vector<int> with_message{2,  3,  4,  5,  6,  7,  9,  10, 11, 13, 14, 16, 19, 20, 24,
                                      25, 27, 39, 40, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 61,
                                      62, 63, 64, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76};
  for (int n = 1; n <= 254; ++n) {
    const bool has = std::find(with_message.begin(), with_message.end(), n) != with_message.end();
    EXPECT_EQ(error_message(n) != "Unprintable error", has) << n;
  }
}

TEST(Locations, EveryStatementHasItsOwn) {
  std::vector<std::string> seen;
  for (int s = 0; s <= static_cast<int>(Site::application_end); ++s) {
    const std::string a = format_address(address_of(static_cast<Site>(s)));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), a), 0) << a;
    seen.push_back(a);
  }
}

TEST(UpperCase, OnlyTheLettersAToZ) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string upper = all;
  std::transform(upper.begin(), upper.end(), upper.begin(), upper_case);
  for (int b = 0; b < 256; ++b) {
    const char expected = b >= 'a' && b <= 'z' ? static_cast<char>(b - 32) : static_cast<char>(b);
    EXPECT_EQ(upper[static_cast<std::size_t>(b)], expected) << b;
  }
}

}  // namespace
}  // namespace tvg
