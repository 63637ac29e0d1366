// Menu choice 2 with standard input and output redirected: the exact bytes
// of standard output and of the answer file over two runs in one directory,
// a refused answer asked again, the open failure and a disk that fills.
#include <regex>

#include <gtest/gtest.h>

#include "e2e/tvg_e2e.hpp"

namespace tvg::test {
namespace {

class StreamApplication : public TvgTest {
 protected:
  // The lines typed for each question: every one but the last is refused.
  using Typed = std::vector<std::vector<std::string>>;

  static std::string input(const Typed& typed, const std::string& eol) {
    std::string in = "2" + eol + eol;  // the choice, then Enter to continue
    for (const auto& lines : typed)
      for (const auto& line : lines) in += line + eol;
    return in + eol;  // the closing prompt
  }

  static std::string questions(const Typed& typed, int from, int to) {
    std::string out;
    for (int f = from; f <= to; ++f) {
      const auto& lines = typed[static_cast<std::size_t>(f - 1)];
      for (std::size_t i = 0; i < lines.size(); ++i) {
        out += utf8_to_cp437(kQuestions[static_cast<std::size_t>(f - 1)].prompt) + "? " + lines[i] + "\r\n";
        if (i + 1 < lines.size()) out += "\r\nRedo from start\r\n";
      }
    }
    return out;
  }

  // Standard output up to the heading of the questions, the menu taken from
  // `out`.
  static std::string up_to_heading(const std::string& out) {
    return stream_menu(out) + utf8_to_cp437(kMenuPrompt) + "? 2\r\n" + crlf_rows(kIntroRows) +
           utf8_to_cp437(kIntroPrompt) + "? \r\n" + crlf_rows({kGeneralHeading});
  }

  static std::string up_to_creating(const std::string& out, const Typed& typed) {
    return up_to_heading(out) + "\r\n" + questions(typed, 1, 6) + crlf_rows({"", kOtherHeading, ""}) +
           questions(typed, 7, 9) + crlf_rows({kPositionsLine}) + questions(typed, 10, 15) + "\r\n" +
           questions(typed, 16, 17) + crlf_rows({"", "", kLegalHeading, ""}) + questions(typed, 18, 19) +
           crlf_rows({"", kDoneHeading, "", kSubmitRow, kEmailRow, kCreatingRow});
  }

  static std::string whole_output(const std::string& out, const Typed& typed) {
    return up_to_creating(out, typed) + crlf_rows({kCompleteRow}) + utf8_to_cp437(kClosingPrompt) + "? \r\n";
  }
};

TEST_F(StreamApplication, TwoRunsAppendTheirRecordsOneAfterTheOther) {
  // Run 1: a list of boards refused without quotes, then given in quotes;
  // blanks around an answer; a double quote inside an unquoted answer.
  Typed first(19);
  const std::vector<std::string> plain = {
      "Zed",  "John Doe", "",  "zed@example.net", "12", "",  "  40  ", "N",   "Y",
      "Y",    "Y C",      "N", "N \"maybe\"",     "N",  "Y", "250",    "Yes", "No",
      "Never"};
  for (std::size_t i = 0; i < 19; ++i) first[i] = {plain[i]};
  first[5] = {"BBS One (555), BBS Two (556)", "\"BBS One (555), BBS Two (556)\""};
  std::vector<std::string> stored(plain);
  stored[5] = "BBS One (555), BBS Two (556)";
  stored[6] = "40";

  auto one = run(input(first, "\r"));
  EXPECT_EQ(one.status, ExitStatus::code(0));
  EXPECT_TRUE(same_bytes(whole_output(one.out, first), one.out));
  EXPECT_EQ(one.err, "");
  const std::string record_one = answer_file_record(stored);
  EXPECT_TRUE(same_bytes(record_one, read_file(answer_file()).value_or("<no file>")));

  // Run 2 in the same directory: every answer empty, lines ended by 0D 0A
  // (the 0A is ignored).
  Typed empty(19, std::vector<std::string>{""});
  auto two = run(input(empty, "\r\n"), StreamOptions::InputKind::file);
  EXPECT_EQ(two.status, ExitStatus::code(0));
  EXPECT_TRUE(same_bytes(whole_output(two.out, empty), two.out));
  const std::string record_two = answer_file_record(std::vector<std::string>(19, ""));
  EXPECT_NE(record_two.find("\"Handle - \",\"\"\r\n"), std::string::npos);
  EXPECT_TRUE(same_bytes(record_one + record_two, read_file(answer_file()).value_or("<no file>")));
}

TEST_F(StreamApplication, DirectoryNamedLikeTheAnswerFileIsAnAccessError) {
  std::filesystem::create_directory(answer_file());
  auto result = run("2\r\r" + std::string(19, '\r') + "\r");
  EXPECT_EQ(result.status, ExitStatus::code(75));
  std::string head = up_to_heading(result.out);
  ASSERT_TRUE(same_bytes(head, result.out.substr(0, head.size())));
  std::string tail = result.out.substr(head.size());
  EXPECT_TRUE(std::regex_match(tail, std::regex("\r\n" + report_pattern("Path/File access error") + "\r\n")))
      << "after the heading: \"" << tail << "\"";
  EXPECT_TRUE(std::filesystem::is_directory(answer_file()));
}

TEST_F(StreamApplication, EndOfInputDuringTheQuestionsLeavesNoPartOfTheRecord) {
  for (bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "existing answer file" : "no answer file");
    const std::string earlier = existed ? answer_file_record(std::vector<std::string>(19, "old")) : "";
    std::filesystem::remove(answer_file());
    if (existed) write_file(answer_file(), earlier);
    auto result = run("2\r\rZed\rJohn\r");
    EXPECT_EQ(result.status, ExitStatus::code(62));
    EXPECT_TRUE(std::regex_search(result.out, std::regex(utf8_to_cp437(kQuestions[2].prompt) + "\\? \r\n" +
                                                         report_pattern("Input past end of file") + "\r\n$")))
        << result.out.substr(result.out.size() > 200 ? result.out.size() - 200 : 0);
    EXPECT_TRUE(same_bytes(earlier, read_file(answer_file()).value_or("<no file>")));
  }
}

TEST_F(StreamApplication, DiskFullWhileWritingLeavesTheFileAsItWas) {
  const std::string earlier = answer_file_record(std::vector<std::string>(19, "earlier"));
  write_file(answer_file(), earlier);
  // Long answers make the record overflow the 512-byte buffer, so the
  // medium fills while the lines are written.
  Typed typed(19, std::vector<std::string>{std::string(40, 'a')});

  StreamOptions options;
  options.program = program();
  options.program.file_size_limit = earlier.size() + 100;
  options.input = input(typed, "\r");
  auto result = run_stream(options);

  EXPECT_EQ(result.status, ExitStatus::code(61));
  std::string head = up_to_creating(result.out, typed);
  ASSERT_TRUE(same_bytes(head, result.out.substr(0, head.size())));
  std::string tail = result.out.substr(head.size());
  EXPECT_TRUE(std::regex_match(tail, std::regex("\r\n" + report_pattern("Disk full") + "\r\n")))
      << "after the creating row: \"" << tail << "\"";
  EXPECT_TRUE(same_bytes(earlier, read_file(answer_file()).value_or("<no file>")));
}

}  // namespace
}  // namespace tvg::test
