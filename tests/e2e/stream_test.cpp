// Console stream mode at the menu: standard input and output redirected and
// no controlling terminal, or only the output redirected from a terminal.
// The exact bytes of the menu and the information screen, of the end of
// input with its report, and of editing and break bytes in the input.
#include <regex>

#include <gtest/gtest.h>

#include "e2e/tvg_e2e.hpp"

namespace tvg::test {
namespace {

using Stream = TvgTest;

const std::string kPromptBytes = utf8_to_cp437(kMenuPrompt) + "? ";

TEST_F(Stream, MenuAndChoiceThreeGiveExactBytes) {
  auto result = run("3\r");
  EXPECT_EQ(result.status, ExitStatus::code(0));
  EXPECT_TRUE(same_bytes(stream_menu(result.out) + kPromptBytes + "3\r\n", result.out));
  EXPECT_EQ(result.err, "");
}

TEST_F(Stream, InformationScreenThenTheMenuAgain) {
  auto result = run("1\r\r3\r");
  EXPECT_EQ(result.status, ExitStatus::code(0));
  const std::string menu = stream_menu(result.out);
  // No right edge in a stream: the 132-character row goes out in one run.
  EXPECT_TRUE(same_bytes(menu + kPromptBytes + "1\r\n" + crlf_rows(info_rows()) + utf8_to_cp437(kInfoPrompt) +
                             "? \r\n" + menu + kPromptBytes + "3\r\n",
                         result.out));
}

TEST_F(Stream, WrongAnswerComplainsWithTwoBellBytes) {
  auto result = run("4\r3\r");
  EXPECT_EQ(result.status, ExitStatus::code(0));
  EXPECT_TRUE(same_bytes(stream_menu(result.out) + kPromptBytes + "4\r\n" + utf8_to_cp437(kComplaint) +
                             "\r\n" + "\a\a" + kPromptBytes + "3\r\n",
                         result.out));
}

TEST_F(Stream, EndOfInputAtTheMenuIsReportedAndExits62) {
  struct Case {
    const char* name;
    std::string input;
    StreamOptions::InputKind kind;
  } cases[] = {
      {"empty pipe", "", StreamOptions::InputKind::pipe},
      {"file ending inside a line", "12", StreamOptions::InputKind::file},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = run(c.input, c.kind);
    EXPECT_EQ(result.status, ExitStatus::code(62));
    std::string head = stream_menu(result.out) + kPromptBytes;
    ASSERT_TRUE(same_bytes(head, result.out.substr(0, head.size())));
    std::string tail = result.out.substr(head.size());
    EXPECT_TRUE(
        std::regex_match(tail, std::regex("\r\n" + report_pattern("Input past end of file") + "\r\n")))
        << "after the prompt: \"" << tail << "\"";
  }
}

TEST_F(Stream, EachStatementHasItsOwnFixedErrorLocation) {
  std::string at_menu = report_location(run("").out);
  std::string again = report_location(run("").out);
  std::string at_intro = report_location(run("2\r").out);
  ASSERT_NE(at_menu, "");
  ASSERT_NE(at_intro, "");
  EXPECT_EQ(at_menu, again);
  EXPECT_NE(at_menu, at_intro);
}

TEST_F(Stream, BreakByteInTheInputEndsAfterTheTypedText) {
  auto result = run(std::string("1") + key::ctrl_c + "3\r");
  EXPECT_EQ(result.status, ExitStatus::code(0));
  // Nothing is echoed into a redirected stream while typing; no key wait.
  EXPECT_TRUE(same_bytes(stream_menu(result.out) + kPromptBytes + "*Break*", result.out));
}

// `tvg > file`: keys come from the terminal, where the typing is echoed;
// the output stream gets the accepted line, and no key wait follows a break.
TEST_F(Stream, OutputRedirectedFromATerminal) {
  struct Case {
    const char* name;
    std::string last_key;
    std::string after_prompt;
  } cases[] = {
      {"choice 3", key::enter, "3\r\n"},
      {"break", key::ctrl_c, "*Break*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    options.program = program();
    options.stdout_to_pipe = true;
    PtySession s(options);
    ASSERT_TRUE(
        s.wait_for([&] { return s.stdout_bytes().ends_with(kPromptBytes); }, "the prompt in the stream"));
    s.send("3");
    ASSERT_TRUE(s.wait_for_text("3")) << "the typing is echoed on the terminal";
    s.send(c.last_key);
    EXPECT_EQ(s.wait_for_exit(), ExitStatus::code(0)) << s.dump();
    const std::string out = s.stdout_bytes();
    EXPECT_TRUE(same_bytes(stream_menu(out) + kPromptBytes + c.after_prompt, out));
    EXPECT_TRUE(attributes_as_before(s));
    EXPECT_TRUE(s.cursor_visible());
  }
}

TEST_F(Stream, RedirectedBytesActAsTheKeysThatDeliverThem) {
  const std::string prompt = kPromptBytes;
  const std::string redo = "\r\n\r\nRedo from start\r\n";
  struct Case {
    const char* name;
    std::string input;
    std::string after_menu;  // the bytes after the menu rows
  } cases[] = {
      // 08 deletes, 1B erases the line, 1A is never entered, 0A is ignored.
      {"editing bytes",
       "9\x08\x1a"
       "12\x1b\n3\r",
       prompt + "3\r\n"},
      // 7F is a typed character here, so the line is no number.
      {"delete byte", "3\x7f\r3\r", prompt + "3\x7f" + redo + prompt + "3\r\n"},
      // Batches of 16: the three that would pass 255 bytes are refused with
      // a bell each; the last twelve still fit.
      {"overlong line", std::string(300, 'x') + "\r3\r",
       prompt + "\a\a\a" + std::string(252, 'x') + redo + prompt + "3\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = run(c.input);
    EXPECT_EQ(result.status, ExitStatus::code(0));
    EXPECT_TRUE(same_bytes(stream_menu(result.out) + c.after_menu, result.out));
  }
}

}  // namespace
}  // namespace tvg::test
