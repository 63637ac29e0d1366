// The main menu on an 80x25 terminal: the screen drawn whole, wrong answers
// with their complaint, bells and scrolling, the "Redo from start" layouts,
// the line editor's keys and the quiet end on choice 3.
#include <gtest/gtest.h>

#include "e2e/tvg_e2e.hpp"

namespace tvg::test {
namespace {

class Menu : public TvgTest {
 protected:
  // Waits for the first menu and checks it; returns its fifteen rows as shown.
  static std::vector<std::string> expect_menu(PtySession& s) {
    EXPECT_TRUE(wait_for_menu(s));
    std::vector<std::u32string> logo;
    for (int r = 1; r <= 5; ++r) logo.push_back(s.row_chars(r));
    EXPECT_TRUE(logo_is_well_formed(logo)) << s.dump();
    std::vector<std::string> rows;
    for (int r = 1; r <= 5; ++r) rows.push_back(s.row_text(r));
    rows.insert(rows.end(), kMenuRows6To15.begin(), kMenuRows6To15.end());
    return rows;
  }
};

TEST_F(Menu, DrawnWholeInGreyOnBlackWithPromptAtColumn52) {
  auto s = start();
  auto lines = expect_menu(*s);
  lines.push_back(prompt_row(kMenuPrompt));
  EXPECT_TRUE(screen_shows(*s, lines));
  EXPECT_EQ(s->cursor(), (CursorPos{16, 52}));
  EXPECT_TRUE(s->cursor_visible());
  EXPECT_EQ(s->cursor_shape(), CursorShape::underline);
  EXPECT_FALSE(s->alternate_screen());
  EXPECT_EQ(s->bells(), 0);

  int wrong = 0;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      Cell cell = s->cell(r, c);
      if ((cell.fg != 7 || cell.bg != 0) && ++wrong <= 5)
        ADD_FAILURE() << "cell at row " << r << " column " << c << " has colours " << cell.fg << " on "
                      << cell.bg;
    }
  EXPECT_EQ(wrong, 0) << "cells not in attribute 07";
}

TEST_F(Menu, WrongAnswersComplainBeepTwiceAndAskBelowThenScroll) {
  auto s = start();
  auto lines = expect_menu(*s);
  // Enter alone is 0; only the value counts, so none of these is 1, 2 or 3.
  const std::vector<std::string> answers = {"0", "4", "1.5", "-1", "", "7", "  2.5 ", "99", "-3", "1E1"};
  for (std::size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE("answer \"" + answers[i] + "\"");
    lines.push_back(prompt_row(kMenuPrompt, answers[i]));
    lines.push_back(kComplaint);
    ASSERT_TRUE(answer(*s, answers[i], kMenuPrompt));
    lines.push_back(prompt_row(kMenuPrompt));
    EXPECT_TRUE(screen_shows(*s, lines));
    EXPECT_EQ(s->cursor(), (CursorPos{std::min(16 + 2 * static_cast<int>(i + 1), 24), 52}));
    EXPECT_EQ(s->bells(), 2 * static_cast<int>(i + 1));
    lines.pop_back();
  }
  // Ten wrong answers scrolled the window by twelve rows.
  EXPECT_EQ(s->row_text(1), kMenuRows6To15[7]);
  s->send("3\r");
  EXPECT_EQ(s->wait_for_exit(), ExitStatus::code(0)) << s->dump();
}

TEST_F(Menu, LinesThatAreNotNumbersAreRedoneWithTheirMessage) {
  auto s = start();
  auto lines = expect_menu(*s);
  struct Case {
    std::string typed;
    std::string message;  // shown before "Redo from start", if any
  } cases[] = {
      {"abc", ""}, {"1E39", "Overflow"}, {"1.5%", "Type mismatch"}, {"1,2", ""}, {"1.5x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("typed \"" + c.typed + "\"");
    lines.push_back(prompt_row(kMenuPrompt, c.typed));
    lines.emplace_back("");
    if (!c.message.empty()) lines.push_back(c.message);
    lines.emplace_back("Redo from start");
    ASSERT_TRUE(answer(*s, c.typed, kMenuPrompt));
    lines.push_back(prompt_row(kMenuPrompt));
    EXPECT_TRUE(screen_shows(*s, lines));
    lines.pop_back();
  }
  EXPECT_EQ(s->bells(), 0);
  s->send("3\r");
  EXPECT_EQ(s->wait_for_exit(), ExitStatus::code(0)) << s->dump();
}

TEST_F(Menu, EditorKeysChangeTheLineAndTheCursor) {
  auto s = start();
  expect_menu(*s);
  struct Step {
    std::string keys;
    std::string line;  // as shown after the prompt
    int position;      // edit position
    CursorShape shape;
  } steps[] = {
      {"abc", "abc", 3, CursorShape::underline},
      {std::string(key::left) + key::left, "abc", 1, CursorShape::underline},
      {key::ins, "abc", 1, CursorShape::block},  // insert mode
      {"X", "aXbc", 2, CursorShape::block},
      {key::home, "aXbc", 0, CursorShape::underline},      // Home ends insert mode
      {key::backspace, "Xbc", 0, CursorShape::underline},  // at 0 it deletes the character there
      {key::del, "bc", 0, CursorShape::underline},
      {key::end, "bc", 2, CursorShape::underline},
      {key::right, "bc ", 3, CursorShape::underline},  // at the end it types a blank
      {key::tab, "bc      ", 8, CursorShape::underline},
      {"\x01\xc3\xa9", "bc      ☺é", 10, CursorShape::underline},  // Ctrl-A and é are typed characters
      {key::esc, "", 0, CursorShape::underline},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE("after the keys of line \"" + step.line + "\"");
    ScreenSnapshot before = s->snapshot();
    s->send(step.keys);
    const std::string row = prompt_row(kMenuPrompt, step.line);
    const CursorPos at{16, 52 + step.position};
    ASSERT_TRUE(s->wait_for_change(
        before,
        [&] {
          return s->row_text(16) == row && s->cursor() == at && s->cursor_shape() == step.shape &&
                 s->cursor_visible();
        },
        "row 16 \"" + row + "\" with the cursor at column " + std::to_string(at.col)));
  }
  EXPECT_EQ(s->bells(), 0);
  s->send("3\r");
  EXPECT_EQ(s->wait_for_exit(), ExitStatus::code(0)) << s->dump();
}

TEST_F(Menu, LineRunningPastTheLastColumnContinuesBelowAndScrolls) {
  auto s = start();
  auto lines = expect_menu(*s);
  for (int i = 0; i < 4; ++i) {
    lines.push_back(prompt_row(kMenuPrompt, "0"));
    lines.push_back(kComplaint);
    ASSERT_TRUE(answer(*s, "0", kMenuPrompt));
  }
  ASSERT_EQ(s->cursor(), (CursorPos{24, 52}));  // the prompt on the window's last row
  const std::string x28(28, 'x');
  struct Step {
    std::string keys;
    std::vector<std::string> rows;  // the prompt row and those after it
    CursorPos cursor;
  } steps[] = {
      // 29 characters fill the row to column 80; the cursor shows on the next
      // row, which scrolls the window.
      {x28 + "x", {prompt_row(kMenuPrompt, x28 + "x"), ""}, {24, 1}},
      {"y", {prompt_row(kMenuPrompt, x28 + "x"), "y"}, {24, 2}},
      {key::backspace, {prompt_row(kMenuPrompt, x28 + "x"), ""}, {24, 1}},
      {key::backspace, {prompt_row(kMenuPrompt, x28), ""}, {23, 80}},
      {key::home, {prompt_row(kMenuPrompt, x28), ""}, {23, 52}},
      {key::end, {prompt_row(kMenuPrompt, x28), ""}, {23, 80}},
      // Not a number: the line end goes below the edit position's row.
      {key::enter, {prompt_row(kMenuPrompt, x28), "", "Redo from start", prompt_row(kMenuPrompt)}, {24, 52}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE("keys \"" + step.keys + "\"");
    std::vector<std::string> expected = lines;
    expected.insert(expected.end(), step.rows.begin(), step.rows.end());
    ScreenSnapshot before = s->snapshot();
    s->send(step.keys);
    EXPECT_TRUE(s->wait_for_change(
        before, [&] { return screen_shows(*s, expected) && s->cursor() == step.cursor; },
        "the rows after the keys"))
        << screen_shows(*s, expected).message();
  }
  s->send("3\r");
  EXPECT_EQ(s->wait_for_exit(), ExitStatus::code(0)) << s->dump();
}

TEST_F(Menu, ChoiceThreeEndsQuietlyWithTheTerminalAsFound) {
  auto s = start();
  auto lines = expect_menu(*s);
  s->send("3\r");
  ASSERT_EQ(s->wait_for_exit(), ExitStatus::code(0)) << s->dump();
  lines.push_back(prompt_row(kMenuPrompt, "3"));
  EXPECT_TRUE(screen_shows(*s, lines)) << "the screen's contents stay in view";
  EXPECT_EQ(s->cursor(), (CursorPos{17, 1}));
  EXPECT_TRUE(s->cursor_visible());
  EXPECT_EQ(s->cursor_shape(), s->initial_cursor_shape());
  EXPECT_EQ(s->cursor_blink(), s->initial_cursor_blink());
  EXPECT_TRUE(s->pen_colours_default());
  EXPECT_TRUE(attributes_as_before(*s));
}

TEST_F(Menu, KeysTypedDuringTheTuneAnswerTheFirstPrompt) {
  without_sound_device();  // the tune takes its 2.7 s
  auto s = start();
  ASSERT_TRUE(wait_for_raw_mode(*s));
  s->send("3\r");
  ASSERT_EQ(s->wait_for_exit(), ExitStatus::code(0)) << s->dump();
  EXPECT_EQ(s->row_text(16), prompt_row(kMenuPrompt, "3"));
  EXPECT_EQ(s->row_text(15), kMenuRows6To15[9]);
  EXPECT_EQ(s->raw_output().find("ALSA"), std::string::npos)
      << "the sound library's diagnostics reach the terminal";
}

TEST_F(Menu, RedrawnWholeAfterTheWindowShrinksAndGrowsBack) {
  auto s = start();
  auto lines = expect_menu(*s);
  s->send("12");
  ASSERT_TRUE(s->wait_for_row(16, prompt_row(kMenuPrompt, "12")));
  lines.push_back(prompt_row(kMenuPrompt, "12"));
  // The emulator loses what lies outside 40x20; only a redraw brings it back.
  s->resize(20, 40);
  s->resize(25, 80);
  EXPECT_TRUE(s->wait_for(
      [&] {
        return screen_shows(*s, lines) && s->cursor() == CursorPos{16, 54};
      },
      "the menu drawn again"))
      << screen_shows(*s, lines).message();
  // The line typed before the resize is still being edited.
  s->send(std::string(key::backspace) + key::backspace + "3\r");
  EXPECT_EQ(s->wait_for_exit(), ExitStatus::code(0)) << s->dump();
}

struct TerminalSize {
  int rows;
  int cols;
};

class MenuOnOtherSizes : public Menu, public ::testing::WithParamInterface<TerminalSize> {};

// A larger terminal gets the 80x25 console in its top-left corner; a
// smaller one the same rules on its own height.
TEST_P(MenuOnOtherSizes, ScrollsInsideItsTextWindow) {
  const auto [rows, cols] = GetParam();
  auto s = start(rows, cols);
  auto lines = expect_menu(*s);
  for (int i = 0; i < 6; ++i) {
    lines.push_back(prompt_row(kMenuPrompt, "0"));
    lines.push_back(kComplaint);
    ASSERT_TRUE(answer(*s, "0", kMenuPrompt));
  }
  lines.push_back(prompt_row(kMenuPrompt));
  EXPECT_TRUE(screen_shows(*s, lines));
  EXPECT_EQ(s->cursor(), (CursorPos{std::min(rows, 25) - 1, 52}));
  s->send("3\r");
  EXPECT_EQ(s->wait_for_exit(), ExitStatus::code(0)) << s->dump();
}

INSTANTIATE_TEST_SUITE_P(Terminals, MenuOnOtherSizes,
                         ::testing::Values(TerminalSize{30, 100}, TerminalSize{24, 80}),
                         [](const auto& param_info) {
                           return std::to_string(param_info.param.cols) + "x" +
                                  std::to_string(param_info.param.rows);
                         });

}  // namespace
}  // namespace tvg::test
