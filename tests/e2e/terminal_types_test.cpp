// The program on terminals other than the default xterm-256color: a dumb
// terminal (no escape byte at all, console stream mode's text), NO_COLOR,
// GNU screen's TERM, a TERM the database does not know, a terminal wider
// than the console, the cursor colour where the terminal answers for it or
// not, and the bell sent as one byte.
#include <gtest/gtest.h>

#include <regex>

#include "e2e/tvg_e2e.hpp"

namespace tvg::test {
namespace {

// The cursor's colour for the run: the console's light grey.
const std::string kProgramsCursorColour = "#aaaaaa";

class TerminalTypes : public TvgTest {
 protected:
  // The program with `env` added to its environment.
  ProgramLaunch program_in(const std::vector<std::pair<std::string, std::string>>& env) const {
    ProgramLaunch launch = program();
    launch.env.insert(launch.env.end(), env.begin(), env.end());
    return launch;
  }

  // Waits until the program's output ends with `tail` (UTF-8).
  static ::testing::AssertionResult wait_for_output_ending(PtySession& s, const std::string& tail) {
    return s.wait_for([&] { return s.raw_output().ends_with(tail); }, "output ending with \"" + tail + "\"");
  }
};

// UTF-8 output to CP437 bytes, its line ends kept.
std::string cp437_lines(const std::string& utf8) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = utf8.find("\r\n"); at != std::string::npos; at = utf8.find("\r\n", from)) {
    out += utf8_to_cp437(utf8.substr(from, at - from)) + "\r\n";
    from = at + 2;
  }
  return out + utf8_to_cp437(utf8.substr(from));
}

// Every SGR the output holds, as its parameter text.
std::vector<std::string> sgr_parameters(const std::string& out) {
  std::vector<std::string> found;
  const std::regex sgr("\x1b\\[([0-9;]*)m");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), sgr); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1]);
  return found;
}

TEST_F(TerminalTypes, DumbTerminalGetsStreamTextAndAnApplicationTypedThereLandsInTheFile) {
  auto s = start(program_in({{"TERM", "dumb"}}));
  const std::string prompt = kMenuPrompt + "? ";
  ASSERT_TRUE(wait_for_output_ending(*s, prompt));
  const std::string menu = s->raw_output();
  EXPECT_TRUE(same_bytes(stream_menu(cp437_lines(menu)) + utf8_to_cp437(prompt), cp437_lines(menu)));

  s->send("2" + std::string(key::enter));
  ASSERT_TRUE(wait_for_output_ending(*s, kIntroPrompt + "? "));
  EXPECT_TRUE(
      same_bytes(cp437_lines(menu) + "2\r\n" + crlf_rows(kIntroRows) + utf8_to_cp437(kIntroPrompt) + "? ",
                 cp437_lines(s->raw_output())));
  s->send(key::enter);

  // The first answer typed with a typo mended by Backspace, the rest plain.
  std::vector<std::string> answers(19, "N");
  answers[0] = "Zed";
  answers[1] = "John Doe";
  for (std::size_t i = 0; i < kQuestions.size(); ++i) {
    ASSERT_TRUE(wait_for_output_ending(*s, kQuestions[i].prompt + "? ")) << "question " << i + 1;
    if (i == 0) {
      s->send("Zeb");
      ASSERT_TRUE(wait_for_output_ending(*s, "? Zeb"));
      s->send(key::backspace);
      ASSERT_TRUE(wait_for_output_ending(*s, "Zeb\b \b")) << "the echo: glyphs and backspaces";
      s->send("d");
      ASSERT_TRUE(wait_for_output_ending(*s, "Zeb\b \bd"));
      s->send(key::enter);
    } else {
      s->send(answers[i] + key::enter);
    }
  }
  ASSERT_TRUE(wait_for_output_ending(*s, kClosingPrompt + "? "));
  EXPECT_NE(s->raw_output().find(kCompleteRow + "\r\n"), std::string::npos);
  s->send(key::enter);
  ASSERT_EQ(s->wait_for_exit(), ExitStatus::code(0)) << s->dump();
  EXPECT_TRUE(same_bytes(answer_file_record(answers), read_file(answer_file()).value_or("<no file>")));
  EXPECT_EQ(s->raw_output().find('\x1b'), std::string::npos) << "no escape byte at all";
  EXPECT_TRUE(attributes_as_before(*s));
}

TEST_F(TerminalTypes, NoColorSetsNoColourAndLeavesEverythingElse) {
  auto s = start(program_in({{"NO_COLOR", "1"}}));
  ASSERT_TRUE(wait_for_menu(*s));
  EXPECT_EQ(s->row_text(13), kMenuRows6To15[7]);
  ASSERT_TRUE(answer(*s, "5", kMenuPrompt));
  EXPECT_EQ(s->row_text(17), kComplaint);
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const Cell cell = s->cell(r, c);
      ASSERT_EQ(cell.fg, -1) << r << "," << c;
      ASSERT_EQ(cell.bg, -1) << r << "," << c;
    }
  }
  s->send("3" + std::string(key::enter));
  ASSERT_EQ(s->wait_for_exit(), ExitStatus::code(0)) << s->dump();
  const std::string out = s->raw_output();
  for (const std::string& parameters : sgr_parameters(out)) {
    EXPECT_TRUE(parameters == "0" || parameters.empty()) << "SGR " << parameters;
  }
  EXPECT_EQ(out.find("\x1b]12;"), std::string::npos) << "nor a cursor colour";
  EXPECT_NE(out.find("\x1b[?1h\x1b="), std::string::npos) << "keypad transmit as without NO_COLOR";
}

// GNU screen's entry cannot set the cursor shape: it is never changed, so
// the run ends without DECSCUSR 0, which the outer xterm showed blinking.
TEST_F(TerminalTypes, ScreenEndsWithoutResettingTheCursorShape) {
  auto s = start(program_in({{"TERM", "screen"}}));
  ASSERT_TRUE(wait_for_menu(*s));
  s->send("3" + std::string(key::enter));
  ASSERT_EQ(s->wait_for_exit(), ExitStatus::code(0)) << s->dump();
  const std::string out = s->raw_output();
  EXPECT_EQ(out.find(" q"), std::string::npos) << "no DECSCUSR";
  EXPECT_EQ(out.find("\x1bP$q"), std::string::npos) << "no cursor-style query";
  EXPECT_TRUE(out.ends_with("\x1b[?25h\x1b[?1l\x1b>")) << "cursor shown, keypad local";
  EXPECT_EQ(s->cursor_shape(), s->initial_cursor_shape());
  EXPECT_EQ(s->cursor_blink(), s->initial_cursor_blink());
  EXPECT_TRUE(attributes_as_before(*s));
}

// A TERM the database does not know may be GNU screen's or tmux's under
// another name, where erased cells keep the terminal's own background: the
// console's blanks are written, never erased.
TEST_F(TerminalTypes, AnUnknownTermIsDrawnWithoutErasing) {
  auto s = start(program_in({{"TERM", "tvg-unknown-terminal"}}));
  ASSERT_TRUE(wait_for_menu(*s));
  ASSERT_TRUE(answer(*s, "5", kMenuPrompt));
  const std::string out = s->raw_output();
  EXPECT_FALSE(std::regex_search(out, std::regex("\x1b\\[[0-9;]*[JKX]"))) << "no erase";
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(s->cell(r, c).bg, 0) << r << "," << c << ": the console's black";
  }
  s->send("3" + std::string(key::enter));
  ASSERT_EQ(s->wait_for_exit(), ExitStatus::code(0)) << s->dump();
}

// The cursor is made light grey only on a terminal that answered the
// query for its colour, and that colour is what it gets back at the end;
// one that stays silent (urxvt, libvterm) keeps its own, with nothing set
// or reset.
TEST_F(TerminalTypes, TheCursorColourIsSetOnlyWhereTheTerminalToldItsOwn) {
  struct Row {
    const char* term;
    std::string answer;
  };
  const Row rows[] = {
      {"rxvt-unicode-256color", ""},
      {"xterm-256color", ""},
      {"rxvt-unicode-256color", "rgb:ffff/0000/8080"},
      {"xterm-256color", "rgb:0000/ffff/0000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.term) + (row.answer.empty() ? " silent" : " answering"));
    PtyOptions options;
    options.program = program_in({{"TERM", row.term}});
    options.cursor_colour_answer = row.answer;
    auto s = std::make_unique<PtySession>(options);
    ASSERT_TRUE(wait_for_menu(*s));
    // The colour is set once the program has read the answer, which on a
    // loaded machine may be after the menu is drawn.
    if (row.answer.empty())
      EXPECT_EQ(s->cursor_colour(), "");
    else
      EXPECT_TRUE(
          s->wait_for([&] { return s->cursor_colour() == kProgramsCursorColour; }, "our cursor colour"));
    s->send("3" + std::string(key::enter));
    ASSERT_EQ(s->wait_for_exit(), ExitStatus::code(0)) << s->dump();
    const std::string out = s->raw_output();
    const std::size_t query = out.find("\x1b]12;?\x1b\\");
    ASSERT_NE(query, std::string::npos) << "the colour is asked for";
    if (row.answer.empty()) {
      EXPECT_EQ(out.find("\x1b]12;", query + 1), std::string::npos) << "no colour set";
      EXPECT_EQ(out.find("\x1b]112"), std::string::npos) << "nor reset";
      EXPECT_EQ(s->cursor_colour(), "");
    } else {
      EXPECT_EQ(s->cursor_colour(), row.answer) << "given back at the end";
    }
  }
}

// A key that only beeps sends the bell byte and nothing around it; the
// menu's complaint beeps twice the same way.
TEST_F(TerminalTypes, ABeepIsTheBellByteAlone) {
  auto s = start();
  ASSERT_TRUE(wait_for_menu(*s));
  const std::size_t before = s->raw_output().size();
  s->send("\x1b[A");  // Up: a beep at the prompt
  ASSERT_TRUE(s->wait_for([&] { return s->bells() == 1; }, "the bell"));
  s->send("4");
  ASSERT_TRUE(s->wait_for_row(16, prompt_row(kMenuPrompt, "4")));
  EXPECT_TRUE(same_bytes("\a4", s->raw_output().substr(before)));

  const std::size_t typed = s->raw_output().size();
  ASSERT_TRUE(answer(*s, "", kMenuPrompt));
  ASSERT_TRUE(s->wait_for([&] { return s->bells() == 3; }, "the complaint's two bells"));
  const std::string complaint = s->raw_output().substr(typed);
  EXPECT_EQ(std::count(complaint.begin(), complaint.end(), '\a'), 2);
  EXPECT_EQ(complaint.find("\x1b[?25l\a"), std::string::npos);
  EXPECT_EQ(complaint.find("\a\x1b[?25h"), std::string::npos);
}

// On a terminal wider and taller than the console, the rows scrolled into
// the text window change nothing right of column 80: xterm itself scrolls
// within left and right margins; urxvt, and a terminal that only gives
// xterm's TERM, have their rows repainted.
TEST_F(TerminalTypes, WiderTerminalKeepsItsColumnsBeyond80) {
  const std::vector<std::vector<std::pair<std::string, std::string>>> terminals = {
      {{"TERM", "xterm-256color"}, {"XTERM_VERSION", "XTerm(379)"}},
      {{"TERM", "xterm-256color"}},
      {{"TERM", "rxvt-unicode-256color"}},
  };
  for (const auto& env : terminals) {
    SCOPED_TRACE(env.front().second + (env.size() > 1 ? " in xterm" : ""));
    auto s = start(program_in(env), 43, 132);
    ASSERT_TRUE(wait_for_menu(*s));
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(answer(*s, "7", kMenuPrompt)) << i;
    ASSERT_EQ(s->cursor(), (CursorPos{24, 52})) << "the window has scrolled";
    EXPECT_EQ(s->row_text(23), kComplaint);
    for (int r = 1; r <= 43; ++r) {
      for (int c = r <= 25 ? 81 : 1; c <= 132; ++c) {
        const Cell cell = s->cell(r, c);
        ASSERT_TRUE(cell.chars.empty()) << r << "," << c;
        ASSERT_EQ(cell.bg, -1) << r << "," << c << ": filled with the console's black";
      }
    }
  }
}

}  // namespace
}  // namespace tvg::test
