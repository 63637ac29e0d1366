// The membership application driven in-process: the screens and questions
// in their order, the answer file's 23 lines committed before "Complete.",
// and every way it ends early with the error, its location and what the
// file holds then.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "app/flow_fixture.hpp"
#include "app/flow_screens.hpp"

namespace tvg::test {
namespace {

// The run as far as the question screen's clear: the tune, the menu's 2, the
// introduction answered with Enter alone.
Events up_to_the_questions() {
  Events events{kTuneUntilItsCompletion};
  append(events, menu("2"));
  append(events, kIntroduction);
  events.push_back(kIntroPrompt);
  return events;
}

std::vector<std::string> keys_up_to_the_questions() { return {"2", ""}; }

// An earlier application's line, already in the answer file.
const std::string kEarlier = "\"Handle - \",\"Earlier\"\r\n";

struct Record {
  const char* name;
  std::vector<std::string> typed;   // the line typed at each question
  std::vector<std::string> stored;  // each field as the file holds it
};

void PrintTo(const Record& record, std::ostream* out) { *out << record.name; }

const std::vector<std::string> kAllEmpty(19, "");

class CompletedApplication : public testing::TestWithParam<Record> {};

TEST_P(CompletedApplication, IsAppendedWholeAndSyncedBeforeCompleteShows) {
  const Record& record = GetParam();
  FlowRun run;
  write_file(run.dir.path() / "TVG.APP", kEarlier);
  run.keys.lines(keys_up_to_the_questions()).lines(record.typed).lines({"5"});
  EXPECT_EQ(run.run(), 0);

  Events expected = up_to_the_questions();
  append(expected, question_screen(record.typed, kTestSettings.founder_email));
  append(expected, {"file synced", "Complete.", kClosingPrompt + "5", "file closed"});
  EXPECT_TRUE(same_events(run.events(), expected));
  EXPECT_EQ(run.keys.left(), 0U);
  // The one sync found the whole record on disk, after what was there.
  const std::string whole = kEarlier + answer_record(record.stored);
  EXPECT_EQ(run.files_seen.synced(), std::vector<std::string>{whole});
  EXPECT_EQ(run.answer_file(), whole);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CompletedApplication,
    testing::Values(
        // A different answer to every question, so each shows where it lands.
        Record{"EachAnswerOnItsOwnLine",
               {"Zed", "Zed Zedson", "Zee", "zed@mail.test", "12", "\"BBS One, BBS Two\"", "40", "Yes", "No",
                "Y", "Y C and Pascal", "N", "Y maybe", "Nope", "Yep", "900", "Sure", "Not me", "Never"},
               {"Zed", "Zed Zedson", "Zee", "zed@mail.test", "12", "BBS One, BBS Two", "40", "Yes", "No", "Y",
                "Y C and Pascal", "N", "Y maybe", "Nope", "Yep", "900", "Sure", "Not me", "Never"}},
        Record{"EnterAloneEverywhere", kAllEmpty, kAllEmpty}),
    [](const testing::TestParamInfo<Record>& param) { return std::string(param.param.name); });

// How a run ends at a question, before its record is committed.
struct EarlyEnd {
  const char* name;
  std::vector<std::string> answers;              // lines typed at the questions before the end
  enum class How { input_ends, break_key } how;  // the break after typing "Ze"
};

void PrintTo(const EarlyEnd& end, std::ostream* out) { *out << end.name; }

class ApplicationEndedEarly : public testing::TestWithParam<EarlyEnd> {};

TEST_P(ApplicationEndedEarly, IsReportedAtItsQuestionAndLeavesTheAnswerFileAsItWas) {
  const EarlyEnd& end = GetParam();
  FlowRun run;
  write_file(run.dir.path() / "TVG.APP", kEarlier);
  run.keys.lines(keys_up_to_the_questions()).lines(end.answers);
  std::vector<std::string> typed = end.answers;
  const bool breaks = end.how == EarlyEnd::How::break_key;
  if (breaks) {
    run.keys.type("Ze\x03");
    typed.emplace_back("Ze*Break*");
  } else {
    run.keys.end_of_input();
  }
  run.keys.key_for_the_key_wait();
  const int status = run.run();

  Events expected = up_to_the_questions();
  append(expected, question_screen(typed, kTestSettings.founder_email, end.answers.size()));
  if (breaks) {
    EXPECT_EQ(status, 0);
    // The file is closed while the cursor still stands after "*Break*".
    expected.insert(expected.end() - 1, "file closed");
    append(expected, {"pause 300 ms", "Hit any key to return to system"});
  } else {
    EXPECT_EQ(status, 62);
    append(expected, {report("Input past end of file", question_site(end.answers.size())), "file closed"});
    append(expected, kKeyWait);
  }
  EXPECT_TRUE(same_events(run.events(), expected));
  EXPECT_EQ(run.keys.left(), 0U);
  EXPECT_EQ(run.answer_file(), kEarlier);
}

std::vector<std::string> answers_x(std::size_t count) { return {count, std::string("x")}; }

// Input ends at every question in turn; the break at the second and the last.
std::vector<EarlyEnd> early_ends() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (std::size_t q = 1; q <= 19; ++q) all.push_back("InputEndsAtQuestion" + std::to_string(q));
    return all;
  }();
  std::vector<EarlyEnd> ends;
  for (std::size_t q = 0; q < 19; ++q)
    ends.push_back({names[q].c_str(), answers_x(q), EarlyEnd::How::input_ends});
  ends.push_back({"BreakAtTheSecondQuestion", {"Zed"}, EarlyEnd::How::break_key});
  ends.push_back({"BreakAtTheLastQuestion", answers_x(18), EarlyEnd::How::break_key});
  return ends;
}

INSTANTIATE_TEST_SUITE_P(Ends, ApplicationEndedEarly, testing::ValuesIn(early_ends()),
                         [](const testing::TestParamInfo<EarlyEnd>& param) {
                           return std::string(param.param.name);
                         });

TEST(ApplicationErrors, InputEndingAtEachPauseIsReportedAtItsPrompt) {
  struct Case {
    std::vector<std::string> lines;
    Events shown;  // from the start to the row of the prompt that found the end
    Site site;
  };
  Events menu_shown{kTuneUntilItsCompletion};
  append(menu_shown, menu(""));
  Events info_shown{kTuneUntilItsCompletion};
  append(info_shown, menu("1"));
  append(info_shown, information_screen(kTestSettings.group_email));
  info_shown.push_back(kInfoPrompt);
  const Events intro_shown = up_to_the_questions();
  const std::vector<Case> cases{
      {{}, menu_shown, Site::menu_choice},
      {{"1"}, info_shown, Site::info_prompt},
      {{"2"}, intro_shown, Site::intro_prompt},
  };
  for (const Case& c : cases) {
    FlowRun run;
    run.keys.lines(c.lines).end_of_input().key_for_the_key_wait();
    EXPECT_EQ(run.run(), 62);
    Events expected = c.shown;
    expected.push_back(report("Input past end of file", c.site));
    append(expected, kKeyWait);
    EXPECT_TRUE(same_events(run.events(), expected)) << format_address(address_of(c.site));
    EXPECT_FALSE(run.answer_file().has_value());
  }
}

TEST(ApplicationErrors, InputEndingAtTheClosingPromptKeepsTheCommittedRecord) {
  FlowRun run;
  run.keys.lines(keys_up_to_the_questions()).lines(kAllEmpty).end_of_input().key_for_the_key_wait();
  EXPECT_EQ(run.run(), 62);

  Events expected = up_to_the_questions();
  append(expected, question_screen(kAllEmpty, kTestSettings.founder_email));
  append(expected, {"file synced", "Complete.", kClosingPrompt,
                    report("Input past end of file", Site::closing_prompt), "file closed"});
  append(expected, kKeyWait);
  EXPECT_TRUE(same_events(run.events(), expected));
  EXPECT_EQ(run.answer_file(), answer_record(kAllEmpty));
}

TEST(ApplicationErrors, AnswerFileThatCannotBeOpenedIsReportedBeforeAnyQuestion) {
  FlowRun run;
  std::filesystem::create_directory(run.dir.path() / "TVG.APP");
  run.keys.lines(keys_up_to_the_questions()).key_for_the_key_wait();
  EXPECT_EQ(run.run(), 75);

  Events expected = up_to_the_questions();
  append(expected, {"clear", blanks(32, "{General Crap}"), "",
                    report("Path/File access error", Site::open_answer_file)});
  append(expected, kKeyWait);
  EXPECT_TRUE(same_events(run.events(), expected));
}

// The answers that make the disk needed first at answer line `line`: the
// 512-byte buffer takes the 513th byte there. The line's own answer is as
// long as the cases make one, and the answers before it fill the buffer just
// short of that (none at all where the line's answer alone is enough).
std::vector<std::string> answers_filling_the_buffer_at(std::size_t line) {
  constexpr std::size_t kBuffer = 512;
  constexpr std::size_t kLongest = 250;  // long, and short of the full line
  const auto lines_of = [](const std::vector<std::string>& answers) {
    std::vector<std::string> lines;
    const std::string record = answer_record(answers);
    for (std::size_t at = 0, end = 0; (end = record.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(record.substr(at, end - at + 2));
    return lines;
  };
  // The field each line holds, found by marking one field at a time.
  std::vector<int> field_of(lines_of(kAllEmpty).size(), -1);
  for (std::size_t field = 0; field < kAllEmpty.size(); ++field) {
    std::vector<std::string> marked = kAllEmpty;
    marked[field] = "\x01";
    const std::vector<std::string> lines = lines_of(marked);
    for (std::size_t l = 0; l < lines.size(); ++l)
      if (lines[l].find('\x01') != std::string::npos) field_of[l] = static_cast<int>(field);
  }
  std::vector<std::string> answers = kAllEmpty;
  if (field_of[line] >= 0) answers[static_cast<std::size_t>(field_of[line])] = std::string(kLongest, 'x');
  const auto bytes_to = [&](std::size_t end) {
    std::size_t sum = 0;
    const std::vector<std::string> lines = lines_of(answers);
    for (std::size_t l = 0; l < end; ++l) sum += lines[l].size();
    return sum;
  };
  const std::size_t with_line = bytes_to(line + 1);
  std::size_t missing = with_line > kBuffer ? 0 : kBuffer + 1 - with_line;
  for (std::size_t l = 0; l < line && missing > 0; ++l) {
    if (field_of[l] < 0) continue;
    const auto field = static_cast<std::size_t>(field_of[l]);
    std::size_t more = std::min(missing, kLongest);
    // A prompt and answer that end at the row's end leave the cursor past
    // it, which the row log shows as one blank more: keep clear of that.
    if ((screen_text::kQuestions[field].prompt.size() + 2 + more) % 80 == 0) --more;
    answers[field] = std::string(more, 'x');
    missing -= more;
  }
  EXPECT_EQ(missing, 0U) << "answer line " << line + 1 << " cannot be the first to need the disk";
  EXPECT_LE(bytes_to(line), kBuffer);
  EXPECT_GT(bytes_to(line + 1), kBuffer);
  return answers;
}

// The disk fills at the write-out that the buffer needs at each answer line
// (the first line alone never fills it), or at the commit's sync: "Disk
// full" stands there instead of "Complete.", and the file is put back as it
// was, on disk.
TEST(ApplicationErrors, DiskFullIsReportedWhereTheDiskWasNeededAndUndone) {
  struct Case {
    Injection injection;
    std::vector<std::string> typed;
    Site site;
  };
  std::vector<Case> cases{{{Call::sync, ENOSPC}, kAllEmpty, Site::commit_answer_file}};
  for (std::size_t line = 1; line < 23; ++line)
    cases.push_back({{Call::write, ENOSPC}, answers_filling_the_buffer_at(line), answer_line_site(line)});
  for (const Case& c : cases) {
    FlowRun run({c.injection});
    write_file(run.dir.path() / "TVG.APP", kEarlier);
    run.keys.lines(keys_up_to_the_questions()).lines(c.typed).key_for_the_key_wait();
    EXPECT_EQ(run.run(), 61);

    Events expected = up_to_the_questions();
    append(expected, question_screen(c.typed, kTestSettings.founder_email));
    // The undo is synced, then the channel let go, before the report.
    append(expected, {"file synced", "file closed", "", report("Disk full", c.site)});
    append(expected, kKeyWait);
    EXPECT_TRUE(same_events(run.events(), expected)) << format_address(address_of(c.site));
    EXPECT_EQ(run.files_seen.synced(), std::vector<std::string>{kEarlier});
    EXPECT_EQ(run.answer_file(), kEarlier);
  }
}

// The program's end after the closing prompt closes the answer file; a
// close that fails is reported at the application's last statement.
TEST(ApplicationErrors, CloseFailingAtTheEndIsReportedAtTheApplicationsEnd) {
  FlowRun run({{Call::close, EIO}});
  run.keys.lines(keys_up_to_the_questions()).lines(kAllEmpty).lines({""}).key_for_the_key_wait();
  EXPECT_EQ(run.run(), 25);

  Events expected = up_to_the_questions();
  append(expected, question_screen(kAllEmpty, kTestSettings.founder_email));
  append(expected, {"file synced", "Complete.", kClosingPrompt, "file closed", "",
                    report("Device fault", Site::application_end)});
  append(expected, kKeyWait);
  EXPECT_TRUE(same_events(run.events(), expected));
  EXPECT_EQ(run.answer_file(), answer_record(kAllEmpty));
}

}  // namespace
}  // namespace tvg::test
