// The screens' tables checked against their row lengths and the logo against
// its geometry, so a dropped blank or a mistyped glyph shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/application_texts.hpp"
#include "app/info_texts.hpp"
#include "app/menu_texts.hpp"

namespace tvg {
namespace {

// Holds the menu, information and application texts to fixed numbers: the length of their rows
// with the leading blanks counted in, a few exact bytes, and the logo's edges and gaps. Whole
// tables go through one helper that turns rows into a list of sizes, so a row lost, added or moved
// fails as well as a changed length. A swapped letter of equal length passes a length check.
template <std::size_t N>
std::vector<std::size_t> lengths(const std::array<ScreenRow, N>& rows) {
  std::vector<std::size_t> out;
  out.reserve(N);
  for (const ScreenRow& row : rows) out.push_back(row.line().size());
  return out;
}

TEST(MenuTexts, RowLengthsAndGlyphs) {
  EXPECT_EQ(lengths(menu_texts::kRowsBelowLogo),
            (std::vector<std::size_t>{47, 51, 0, 52, 52, 52, 49, 53, 49, 45}));
  // 32 blanks and the 17 characters of the question; the "? " seen on screen is not counted.
  EXPECT_EQ(menu_texts::kPrompt.line().size(), 49U);
  EXPECT_EQ(menu_texts::kComplaint.line().size(), 54U);
  EXPECT_EQ(menu_texts::kRow6, std::string_view("TR\x92NSPORTERS o\x9F", 15));
  EXPECT_EQ(menu_texts::kBoxTop.size(), 22U);
  // Searching from index 1 skips the left corner; stopping at 21 proves that 1 to 20 are all the
  // double line.
  EXPECT_EQ(menu_texts::kBoxTop.find_first_not_of('\xCD', 1), 21U);
  EXPECT_EQ(menu_texts::kTuneFirst.size() + menu_texts::kTuneSecond.size(), 44U);
}

TEST(MenuTexts, LogoKeepsItsGeometry) {
  const std::array<std::size_t, 5> first_column{30, 29, 29, 29, 29};
  const std::array<std::size_t, 5> last_column{50, 51, 51, 51, 50};
  for (std::size_t r = 0; r < 5; ++r) {
    const std::string_view grid = menu_texts::kLogoGrid[r];
    // Columns count from 1, so 29 blanks put the first glyph in column 30.
    const std::size_t first = static_cast<std::size_t>(menu_texts::kLogoBlanks[r]) + 1;
    EXPECT_EQ(first, first_column[r]) << r;
    EXPECT_EQ(first + grid.size() - 1, last_column[r]) << r;
    EXPECT_NE(grid.front(), ' ') << r;
    EXPECT_NE(grid.back(), ' ') << r;
    // Any other letter would be drawn as a blank by logo_row.
    EXPECT_EQ(grid.find_first_not_of("#mw[] "), std::string_view::npos) << r;
    for (std::size_t column : {36U, 43U}) {
      // The first test also keeps the unsigned subtraction from wrapping.
      if (column >= first && column - first < grid.size()) {
        EXPECT_EQ(grid[column - first], ' ') << r;
      }
    }
  }
}

TEST(InfoTexts, RowLengths) {
  std::vector<std::size_t> expected{48, 49, 0, 0,  42, 55, 41, 28, 40, 61, 0,   37,
                                    39, 26, 0, 59, 39, 0,  75, 74, 74, 43, 132, 50};
  EXPECT_EQ(lengths(info_texts::kRows), expected);
  EXPECT_EQ(info_texts::kPrompt.size(), 40U);
}

TEST(ApplicationTexts, RowLengthsAndLabels) {
  using namespace application_texts;
  EXPECT_EQ(lengths(kIntroduction), (std::vector<std::size_t>{54, 63, 0,  0,  57, 0,  50, 62, 0,  74, 67,
                                                              74, 73, 72, 72, 73, 74, 76, 44, 40, 35}));
  EXPECT_EQ(kGeneralHeading.line().size(), 46U);
  EXPECT_EQ(kOtherHeading.line().size(), 45U);
  EXPECT_EQ(kLegalHeading.line().size(), 45U);
  EXPECT_EQ(kDoneHeading.line().size(), 48U);
  EXPECT_EQ(kPositionsHeading.size(), 67U);
  EXPECT_EQ(kSubmitRow.size(), 80U);
  // Ends with the blank before the address, which is joined on later.
  EXPECT_EQ(kEmailRowStart.size(), 53U);
  for (std::size_t i = 0; i < kQuestions.size(); ++i) {
    const std::string_view label = kQuestions[i].label;
    // Checked both ways: the distro label must lack the final blank.
    EXPECT_EQ(label.ends_with("- "), i != distro_site) << i;
  }
  EXPECT_TRUE(kQuestions[distro_site].label.ends_with("-"));
  const auto labelled = std::ranges::count(kAnswerLines, AnswerLine::Kind::labelled, &AnswerLine::kind);
  EXPECT_EQ(labelled, 19);
}

}  // namespace
}  // namespace tvg
