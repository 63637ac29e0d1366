// A terminal made smaller than the console during a question (a window
// resize: TIOCSWINSZ and the SIGWINCH it brings): the terminal shows the
// part of the console that holds the cursor, so what is typed is seen, and
// growing back shows the whole console again; so too at the last key wait.
#include <gtest/gtest.h>

#include "e2e/tvg_e2e.hpp"

namespace tvg::test {
namespace {

class SmallTerminal : public TvgTest {
 protected:
  // From the menu to question `field` (1-based), the ones before answered N.
  static void to_question(PtySession& s, int field) {
    ASSERT_TRUE(wait_for_menu(s));
    ASSERT_TRUE(answer(s, "2", kIntroPrompt));
    ASSERT_TRUE(answer(s, "", kQuestions[0].prompt));
    for (int f = 1; f < field; ++f) {
      ASSERT_TRUE(answer(s, "N", kQuestions[static_cast<std::size_t>(f)].prompt)) << "field " << f;
    }
  }
};

TEST_F(SmallTerminal, ShrunkMidQuestionShowsWhatIsTypedAndGrowsBackWhole) {
  auto s = start();
  to_question(*s, 15);
  const std::string& prompt = kQuestions[14].prompt;  // "Supplier", on row 21
  ASSERT_EQ(s->cursor(), (CursorPos{21, cells(prompt) + 3}));

  // 15 rows: console rows 7 to 21, the cursor's row at the bottom.
  s->resize(15, 50);
  ASSERT_TRUE(s->wait_for(
      [&] {
        return s->row_text(15) == prompt_row(prompt) && s->cursor() == CursorPos{15, cells(prompt) + 3};
      },
      "the question's row at the bottom of the 50x15 terminal"));
  EXPECT_EQ(s->row_text(14), prompt_row(kQuestions[13].prompt, "N"));
  EXPECT_EQ(s->row_text(1), prompt_row(kQuestions[4].prompt, "N")) << "console row 7";
  s->send("Zed");
  ASSERT_TRUE(s->wait_for(
      [&] {
        return s->row_text(15) == prompt_row(prompt, "Zed") &&
               s->cursor() == CursorPos{15, cells(prompt) + 6};
      },
      "the typed text on the terminal"));

  // Narrower than the answer: the columns around the cursor, all typed ones.
  s->resize(15, 20);
  s->send(std::string(30, 'x'));
  ASSERT_TRUE(s->wait_for(
      [&] {
        const CursorPos c = s->cursor();
        return c.row == 15 && c.col > 1 &&
               s->row_text(15) == std::string(static_cast<std::size_t>(c.col - 1), 'x');
      },
      "the end of the typed text left of the cursor on the 20x15 terminal"));

  s->resize(25, 80);
  std::string typed = "Zed" + std::string(30, 'x');
  ASSERT_TRUE(s->wait_for(
      [&] {
        return s->row_text(21) == prompt_row(prompt, typed) && s->row_text(1) == kGeneralHeading &&
               s->cursor() == CursorPos{21, cells(prompt) + 3 + cells(typed)};
      },
      "the whole console again"));
  ASSERT_TRUE(answer(*s, "", kQuestions[15].prompt));
  EXPECT_EQ(s->cursor().row, 23);
  s->send(key::ctrl_c);
  ASSERT_TRUE(s->wait_for_row(24, kHitAnyKey));
  EXPECT_EQ(press_key_until_exit(*s), ExitStatus::code(0)) << s->dump();
  EXPECT_TRUE(attributes_as_before(*s));
}

// The wait for a key after the break redraws on a resize too: shrunk, the
// row that asks for the key stays in view; grown back, the whole console is
// there again; and the key still ends the run.
TEST_F(SmallTerminal, ResizedAtTheLastKeyWaitIsRedrawn) {
  auto s = start();
  ASSERT_TRUE(wait_for_menu(*s));
  s->send(key::ctrl_c);
  ASSERT_TRUE(s->wait_for_row(17, kHitAnyKey));
  const std::string whole = s->screen_text();

  s->resize(10, 40);
  ASSERT_TRUE(s->wait_for(
      [&] {
        for (int row = 1; row <= 10; ++row) {
          if (s->row_text(row) == kHitAnyKey.substr(0, 40)) return true;
        }
        return false;
      },
      "the key wait's row on the 40x10 terminal"));
  s->resize(25, 80);
  ASSERT_TRUE(s->wait_for([&] { return s->screen_text() == whole; }, "the whole console again"));
  EXPECT_EQ(press_key_until_exit(*s), ExitStatus::code(0)) << s->dump();
}

}  // namespace
}  // namespace tvg::test
