// Menu choice 1: the information screen's final state whole (its 132-cell
// row wrapped, its title scrolled away), a refused answer that does not
// redraw it, and the return to a fresh menu.
#include <gtest/gtest.h>

#include "e2e/tvg_e2e.hpp"

namespace tvg::test {
namespace {

using InfoScreen = TvgTest;

// The rows as printed from row 1: the long row takes two screen rows.
std::vector<std::string> info_lines() {
  std::vector<std::string> lines;
  for (const auto& row : info_rows()) {
    if (cells(row) > 80) {
      lines.push_back(row.substr(0, 80));  // the long row is plain ASCII
      lines.push_back(row.substr(80));
    } else {
      lines.push_back(row);
    }
  }
  return lines;
}

::testing::AssertionResult fresh_menu_below_logo(const PtySession& s) {
  std::vector<std::string> lines;
  for (int r = 1; r <= 5; ++r) lines.push_back(s.row_text(r));
  std::vector<std::u32string> logo;
  for (int r = 1; r <= 5; ++r) logo.push_back(s.row_chars(r));
  if (auto ok = logo_is_well_formed(logo); !ok) return ok;
  lines.insert(lines.end(), kMenuRows6To15.begin(), kMenuRows6To15.end());
  lines.push_back(prompt_row(kMenuPrompt));
  return screen_shows(s, lines);
}

TEST_F(InfoScreen, ShownWholeThenBackToAFreshMenu) {
  auto s = start();
  ASSERT_TRUE(wait_for_menu(*s));
  ASSERT_TRUE(answer(*s, "1", kInfoPrompt));

  auto lines = info_lines();
  lines.push_back(prompt_row(kInfoPrompt));
  EXPECT_TRUE(screen_shows(*s, lines));
  EXPECT_EQ(s->cursor(), (CursorPos{24, 43}));
  const std::string first_showing = s->screen_text();

  // Not a number: asked again below, the screen is not drawn again.
  lines.back() = prompt_row(kInfoPrompt, "abc");
  lines.emplace_back("");
  lines.emplace_back("Redo from start");
  ASSERT_TRUE(answer(*s, "abc", kInfoPrompt));
  lines.push_back(prompt_row(kInfoPrompt));
  EXPECT_TRUE(screen_shows(*s, lines));

  // Enter alone returns; the menu is drawn afresh on a cleared screen.
  ASSERT_TRUE(answer(*s, "", kMenuPrompt));
  EXPECT_TRUE(fresh_menu_below_logo(*s));
  EXPECT_EQ(s->cursor(), (CursorPos{16, 52}));

  // A second showing is the same screen; any number returns as well.
  ASSERT_TRUE(answer(*s, "1.0", kInfoPrompt));
  EXPECT_EQ(s->screen_text(), first_showing);
  ASSERT_TRUE(answer(*s, "17", kMenuPrompt));
  EXPECT_TRUE(fresh_menu_below_logo(*s));

  EXPECT_EQ(s->bells(), 0);
  s->send("3\r");
  EXPECT_EQ(s->wait_for_exit(), ExitStatus::code(0)) << s->dump();
}

TEST_F(InfoScreen, CtrlTShowsTheKeyNumberRowAtTheNextClear) {
  auto s = start();
  ASSERT_TRUE(wait_for_menu(*s));
  const std::string key_row = "1       2       3       4       5       6       7       8       9       10";
  s->send("\x14");  // Ctrl-T: nothing changes until the screen is cleared
  ASSERT_TRUE(answer(*s, "1", kInfoPrompt));
  EXPECT_EQ(s->row_text(25), key_row);
  EXPECT_EQ(s->row_text(24), prompt_row(kInfoPrompt)) << "the text window still ends at row 24";
  ASSERT_TRUE(answer(*s, "", kMenuPrompt));  // the menu's clear draws it again
  EXPECT_EQ(s->row_text(25), key_row);
  s->send("\x14");  // switched off
  ASSERT_TRUE(answer(*s, "1", kInfoPrompt));
  EXPECT_EQ(s->row_text(25), "");
  ASSERT_TRUE(answer(*s, "", kMenuPrompt));
  s->send("3\r");
  EXPECT_EQ(s->wait_for_exit(), ExitStatus::code(0)) << s->dump();
}

}  // namespace
}  // namespace tvg::test
