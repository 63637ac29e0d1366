// The fit rule on its own, for any row width: a text fits when it is below
// 256 bytes and no longer than the cells left on the row.
#include "console/fit_rule.hpp"

#include <gtest/gtest.h>

#include <cstddef>

namespace tvg {
namespace {

struct FitCase {
  const char* name;
  std::size_t length;
  int column;
  int width;
  bool next_row;
};

TEST(FitRule, TextsThatDoNotFitStartOnTheNextRow) {
  const FitCase cases[] = {
      {"fills the row exactly", 21, 60, 80, false},
      {"one cell too long", 22, 60, 80, true},
      {"empty text in pending wrap", 0, 81, 80, false},
      {"one byte in pending wrap", 1, 81, 80, true},
      {"longer than the row from column 1", 132, 1, 80, false},
      {"255 bytes fit a wide row", 255, 2, 300, false},
      {"256 bytes never fit", 256, 2, 300, true},
      {"256 bytes from column 1 start there", 256, 1, 300, false},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(print_starts_on_next_row(c.length, c.column, c.width), c.next_row);
  }
}

}  // namespace
}  // namespace tvg
