// Menu choice 2 on a terminal: the introduction, nineteen answers typed with
// a few editing keys, the closing rows and the answer file's exact bytes;
// an answer file that cannot be opened; a break during the questions.
#include <gtest/gtest.h>

#include "e2e/tvg_e2e.hpp"

namespace tvg::test {
namespace {

// Runs the program in a pseudo-terminal session through menu choice 2 and judges it by screen
// rows, cursor, exit status and the answer file's bytes. Each step waits for the prompt or edit
// position it should produce before the next keys are sent, so the tests do not depend on timing.
// Together they pin down the file's life: it is there and empty when the questions begin, holds
// the full record after a completed run, and keeps its earlier bytes after a break.
class Application : public TvgTest {
 protected:
  // From the menu through the introduction to the first question.
  static void open_questions(PtySession& s) {
    // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    ASSERT_TRUE(wait_for_menu(s));
    ASSERT_TRUE(answer(s, "2", kIntroPrompt));
    ASSERT_TRUE(answer(s, "", kQuestions[0].prompt));
  }

  // Sends keys and waits for the line and the edit position they give.
  static ::testing::AssertionResult type_keys(PtySession& s, const std::string& prompt,
                                              const std::string& keys, const std::string& line,
                                              int position) {
    // Both the snapshot and the row are taken before sending; a fast echo could otherwise already
    // be in the snapshot and no change would be seen. The cursor must be on the prompt's row at
    // the call.
    ScreenSnapshot before = s.snapshot();
    int row = s.cursor().row;
    s.send(keys);
    const std::string shown = prompt_row(prompt, line);
    // Position counts from 0 at the start of the answer: for a prompt of 20 cells, position 3 is
    // column 26.
    const CursorPos at{row, cells(prompt) + 3 + position};
    // Text and cursor must both match, because a key such as Home moves the cursor and leaves the
    // text alone.
    return s.wait_for_change(
        before, [&] { return s.row_text(row) == shown && s.cursor() == at; },
        "\"" + shown + "\" with the cursor at column " + std::to_string(at.col));
  }
};

TEST_F(Application, TypedWithEditingKeysAppendsTheRecordAndEnds) {
  auto s = start();
  ASSERT_TRUE(wait_for_menu(*s));
  ASSERT_TRUE(answer(*s, "2", kIntroPrompt));
  std::vector<std::string> intro = kIntroRows;
  intro.push_back(prompt_row(kIntroPrompt));
  EXPECT_TRUE(screen_shows(*s, intro));

  ASSERT_TRUE(answer(*s, "", kQuestions[0].prompt));
  EXPECT_TRUE(screen_shows(*s, {kGeneralHeading, "", prompt_row(kQuestions[0].prompt)}));
  // An existing empty file is required here; a missing one gives no value and does not equal "".
  EXPECT_EQ(read_file(answer_file()), "") << "the answer file is created when the questions begin";

  const auto& q = kQuestions;
  // Field 1: a typo mended with Backspace.
  ASSERT_TRUE(type_keys(*s, q[0].prompt, "Zeb", "Zeb", 3));
  ASSERT_TRUE(type_keys(*s, q[0].prompt, key::backspace, "Ze", 2));
  ASSERT_TRUE(type_keys(*s, q[0].prompt, "d", "Zed", 3));
  ASSERT_TRUE(answer(*s, "", q[1].prompt));
  // Field 2: the first name put in front in insert mode.
  ASSERT_TRUE(type_keys(*s, q[1].prompt, "Doe", "Doe", 3));
  // Home and Ins go in one send. The text stays "Doe", so the cursor going from position 3 to 0
  // proves only Home.
  ASSERT_TRUE(type_keys(*s, q[1].prompt, std::string(key::home) + key::ins, "Doe", 0));
  // Ins changes nothing in the row, so the block cursor is the sign that it was handled. Without
  // this wait, "John " could be typed while the mode is unconfirmed.
  ASSERT_TRUE(s->wait_for([&] { return s->cursor_shape() == CursorShape::block; }, "the insert-mode cursor"));
  ASSERT_TRUE(type_keys(*s, q[1].prompt, "John ", "John Doe", 5));
  ASSERT_TRUE(answer(*s, "", q[2].prompt));
  // Field 3: a false start erased with Esc.
  ASSERT_TRUE(type_keys(*s, q[2].prompt, "junk", "junk", 4));
  ASSERT_TRUE(type_keys(*s, q[2].prompt, key::esc, "", 0));
  ASSERT_TRUE(type_keys(*s, q[2].prompt, "The Dead", "The Dead", 8));
  ASSERT_TRUE(answer(*s, "", q[3].prompt));

  // Fields 4 to 19 as typed; the record holds them as the input operation
  // gives them (blanks trimmed, quotes removed).
  const std::vector<std::pair<std::string, std::string>> typed = {
      {"zed@example.net", "zed@example.net"},
      {"12", "12"},
      {"\"The Board (555), Other BBS (556)\"", "The Board (555), Other BBS (556)"},
      {"  40  ", "40"},
      {"N", "N"},
      {"Y", "Y"},
      {"Y", "Y"},
      {"Y Pascal", "Y Pascal"},
      {"N", "N"},
      {"N", "N"},
      {"N", "N"},
      {"Y", "Y"},
      {"250", "250"},
      {"Yes", "Yes"},
      {"No", "No"},
      {"Never", "Never"},
  };
  // The screen keeps the answers as typed while the file holds the cleaned ones. They differ in
  // field 6, which loses its quotes, and field 7, where "  40  " is stored as "40".
  std::vector<std::string> stored = {"Zed", "John Doe", "The Dead"};
  std::vector<std::string> shown = {"Zed", "John Doe", "The Dead"};
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const std::size_t field = 3 + i;
    // field counts from 0, so typed[0] is field index 3, the fourth question. After index 18 no
    // question is left and the closing prompt is awaited.
    const std::string& next = field + 1 < q.size() ? q[field + 1].prompt : kClosingPrompt;
    ASSERT_TRUE(answer(*s, typed[i].first, next)) << "field " << field + 1;
    shown.push_back(typed[i].first);
    stored.push_back(typed[i].second);
  }

  // Fields count from 1 here, as in the loops below, hence the - 1 on both lists.
  auto row = [&shown](int field) { return prompt_row(kQuestions[field - 1].prompt, shown[field - 1]); };
  std::vector<std::string> lines = {kGeneralHeading, ""};
  for (int f = 1; f <= 6; ++f) lines.push_back(row(f));
  lines.insert(lines.end(), {"", kOtherHeading, ""});
  for (int f = 7; f <= 9; ++f) lines.push_back(row(f));
  lines.push_back(kPositionsLine);
  for (int f = 10; f <= 15; ++f) lines.push_back(row(f));
  // With these the dialogue comes to 38 rows, more than a 25-row screen holds.
  lines.insert(lines.end(),
               {"", row(16), row(17), "", "", kLegalHeading, "", row(18), row(19), "", kDoneHeading, "",
                kSubmitRow, kEmailRow, kCreatingRow, kCompleteRow, prompt_row(kClosingPrompt)});
  EXPECT_TRUE(screen_shows(*s, lines));

  s->send(key::enter);
  ASSERT_EQ(s->wait_for_exit(), ExitStatus::code(0)) << s->dump();
  // Enter at the closing prompt moves the cursor to a fresh row, which has to stay empty.
  lines.emplace_back("");
  EXPECT_TRUE(screen_shows(*s, lines)) << "nothing is shown after the closing prompt";
  EXPECT_EQ(s->cursor(), (CursorPos{24, 1}));
  // A missing file is turned into a marker text, so the comparison fails with a readable
  // difference.
  EXPECT_TRUE(same_bytes(answer_file_record(stored), read_file(answer_file()).value_or("<no file>")));
  EXPECT_TRUE(attributes_as_before(*s));
}

TEST_F(Application, AnswerFileThatCannotBeOpenedIsReportedBeforeAnyQuestion) {
  // A directory under the file's name makes opening it for writing fail whatever rights the user
  // has, which removing permissions would not do for root.
  std::filesystem::create_directory(answer_file());
  auto s = start();
  ASSERT_TRUE(wait_for_menu(*s));
  ASSERT_TRUE(answer(*s, "2", kIntroPrompt));
  // answer() is not used because no question prompt follows; the key wait in row 5 is awaited
  // instead.
  s->send(key::enter);
  ASSERT_TRUE(s->wait_for_row(5, kHitAnyKey));
  EXPECT_EQ(s->row_text(1), kGeneralHeading);
  EXPECT_EQ(s->row_text(2), "");
  // regex_match has to cover the whole row, so extra text before or after the report fails too.
  EXPECT_TRUE(std::regex_match(s->row_text(3), std::regex(report_pattern("Path/File access error"))))
      << s->dump();
  EXPECT_EQ(s->row_text(4), "");
  EXPECT_EQ(press_key_until_exit(*s), ExitStatus::code(75)) << s->dump();
  EXPECT_EQ(s->cursor(), (CursorPos{6, 1}));
  for (int r = 6; r <= 25; ++r) EXPECT_EQ(s->row_text(r), "") << "row " << r;
  EXPECT_TRUE(std::filesystem::is_directory(answer_file()));
  // The failed run may neither replace the directory nor leave anything in it.
  EXPECT_TRUE(std::filesystem::is_empty(answer_file()));
  EXPECT_TRUE(attributes_as_before(*s));
}

// The parameter tells whether an answer file exists before the run.
class BreakDuringQuestions : public Application, public ::testing::WithParamInterface<bool> {};

TEST_P(BreakDuringQuestions, LeavesTheAnswerFileAsItWas) {
  const bool existed = GetParam();
  // An earlier application, ended by a 1A byte where the next one will start.
  const std::string earlier = answer_file_record(std::vector<std::string>(19, "x")) + "\x1a";
  if (existed) write_file(answer_file(), earlier);

  auto s = start();
  ASSERT_NO_FATAL_FAILURE(open_questions(*s));
  ASSERT_TRUE(answer(*s, "Zed", kQuestions[1].prompt));
  ASSERT_TRUE(answer(*s, "John", kQuestions[2].prompt));
  ASSERT_TRUE(answer(*s, "", kQuestions[3].prompt));
  // The break comes with three answers given, the third of them empty, and the fourth half typed,
  // so there is input that could wrongly reach the file.
  ASSERT_TRUE(type_keys(*s, kQuestions[3].prompt, "zed@", "zed@", 4));
  // The row is kept now because the break moves the cursor off the question.
  const int row = s->cursor().row;
  s->send(key::ctrl_c);
  ASSERT_TRUE(s->wait_for_row(row, prompt_row(kQuestions[3].prompt, "zed@*Break*")));
  ASSERT_TRUE(s->wait_for_row(row + 1, kHitAnyKey));
  EXPECT_EQ(press_key_until_exit(*s), ExitStatus::code(0)) << s->dump();
  // Without an earlier file the expected result is an empty file, not a missing one, since it is
  // created when the questions begin. With one, even its closing 1A byte must still be there.
  EXPECT_TRUE(same_bytes(existed ? earlier : "", read_file(answer_file()).value_or("<no file>")));
}

INSTANTIATE_TEST_SUITE_P(AnswerFile, BreakDuringQuestions, ::testing::Bool(),
                         [](const auto& param_info) { return param_info.param ? "Existing" : "Absent"; });

}  // namespace
}  // namespace tvg::test
