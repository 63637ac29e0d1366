// The error table's messages, and that no two statements share a location
// (each report's location and its form are the flow and end-to-end tests').
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/errors.hpp"
#include "base/sites.hpp"
#include "base/upper_case.hpp"

namespace tvg {
namespace {

// Every number this system raises, the table's first and last rows, and a
// number from each gap between the rows and above them.
TEST(ErrorTable, EachNumberHasItsMessageOrUnprintable) {
  const std::string_view unprintable = "Unprintable error";
  const std::pair<int, std::string_view> cases[] = {
      {1, unprintable},
      {2, "Syntax error"},
      {5, "Illegal function call"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {8, unprintable},
      {11, "Division by zero"},
      {12, unprintable},
      {13, "Type mismatch"},
      {14, "Out of string space"},
      {15, unprintable},
      {18, unprintable},
      {22, unprintable},
      {25, "Device fault"},
      {26, unprintable},
      {30, unprintable},
      {45, unprintable},
      {52, "Bad file name or number"},
      {54, "Bad file mode"},
      {55, "File already open"},
      {57, "Device I/O error"},
      {60, unprintable},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {63, "Bad record number"},
      {64, "Bad file name"},
      {65, unprintable},
      {67, "Too many files"},
      {68, "Device unavailable"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {72, "Disk-media error"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      {77, unprintable},
      {254, unprintable},
      {255, "Unprintable error"},
  };
  for (const auto& [number, message] : cases) EXPECT_EQ(error_message(number), message) << number;
}

TEST(Locations, EveryStatementHasItsOwn) {
  std::vector<std::string> seen;
  for (int s = 0; s <= static_cast<int>(Site::application_end); ++s) {
    const std::string a = format_address(address_of(static_cast<Site>(s)));
    // Compares the printed form with those of all earlier sites, since two statements sharing an
    // address could not be told apart in a report.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), a), 0) << a;
    seen.push_back(a);
  }
}

TEST(UpperCase, OnlyTheLettersAToZ) {
  const std::string_view lower = "abcdefghijklmnopqrstuvwxyz";
  const std::string_view upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const auto letter = lower.find(byte);
    EXPECT_EQ(upper_case(byte), letter == std::string_view::npos ? byte : upper[letter]) << b;
  }
}

}  // namespace
}  // namespace tvg
