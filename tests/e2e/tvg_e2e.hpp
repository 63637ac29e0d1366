// What the end-to-end tests share: the built program started in a fresh
// directory (in a pseudo-terminal or with redirected streams, its sound sent
// to ALSA's null device or to no device at all), the program's fixed screen
// texts (support/screen_texts.hpp) as the user sees them, and waits for its
// prompts.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/cp437.hpp"
#include "support/pty_session.hpp"
#include "support/screen_texts.hpp"
#include "support/stream_run.hpp"
#include "support/temp_dir.hpp"

namespace tvg::test {

// The build's default contact addresses.
inline const std::string kGroupEmail = "tvg@example.org";
inline const std::string kFounderEmail = "zenith@example.org";

// The screen texts, from the one copy the flow tests read too.
using screen_text::answer_file_record;
using screen_text::blanks;
using screen_text::kClosingPrompt;
using screen_text::kComplaint;
using screen_text::kCompleteRow;
using screen_text::kCreatingRow;
using screen_text::kDoneHeading;
using screen_text::kGeneralHeading;
using screen_text::kHitAnyKey;
using screen_text::kInfoPrompt;
using screen_text::kIntroPrompt;
using screen_text::kIntroRows;
using screen_text::kLegalHeading;
using screen_text::kMenuPrompt;
using screen_text::kMenuRows6To15;
using screen_text::kOtherHeading;
using screen_text::kPositionsLine;
using screen_text::kQuestions;
using screen_text::kSubmitRow;
using screen_text::Question;
inline const std::string kEmailRow = screen_text::email_row(kFounderEmail);
inline std::vector<std::string> info_rows() { return screen_text::info_rows(kGroupEmail); }

// Number of cells a UTF-8 text occupies (one per code point).
inline int cells(std::string_view utf8) {
  int n = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// Keys as an xterm sends them.
namespace key {
inline constexpr const char* enter = "\r";
inline constexpr const char* backspace = "\x7f";
inline constexpr const char* esc = "\x1b";
inline constexpr const char* left = "\x1b[D";
inline constexpr const char* right = "\x1b[C";
inline constexpr const char* home = "\x1b[H";
inline constexpr const char* end = "\x1b[F";
inline constexpr const char* ins = "\x1b[2~";
inline constexpr const char* del = "\x1b[3~";
inline constexpr const char* tab = "\t";
inline constexpr const char* ctrl_c = "\x03";
}  // namespace key

// The five logo rows (trailing blanks dropped): leading blanks and length of
// each row, the glyph set, the blank columns between the three letters, and
// the edges drawn mainly with the lower and upper half blocks.
inline ::testing::AssertionResult logo_is_well_formed(const std::vector<std::u32string>& rows) {
  if (rows.size() != 5) return ::testing::AssertionFailure() << "expected five logo rows";
  const int lead[5] = {29, 28, 28, 28, 28};
  const int length[5] = {50, 51, 51, 51, 50};
  const std::u32string glyphs = U" █▄▌▐▀";
  for (int r = 0; r < 5; ++r) {
    std::u32string row = rows[static_cast<std::size_t>(r)];
    while (!row.empty() && row.back() == U' ') row.pop_back();
    auto fail = [&] {
      return ::testing::AssertionFailure() << "logo row " << r + 1 << " \"" << to_utf8(row) << "\": ";
    };
    if (static_cast<int>(row.size()) != length[r])
      return fail() << "length " << row.size() << ", expected " << length[r];
    std::size_t first = row.find_first_not_of(U' ');
    if (static_cast<int>(first) != lead[r])
      return fail() << "leading blanks " << first << ", expected " << lead[r];
    for (char32_t c : row)
      if (glyphs.find(c) == std::u32string::npos)
        return fail() << "glyph U+" << std::hex << int(c) << " not allowed";
    if (row[35] != U' ' || row[42] != U' ') return fail() << "columns 36 and 43 must be blank";
  }
  auto letter_drawn = [&](int from, int to) {  // 1-based columns
    for (const auto& row : rows)
      for (int c = from; c <= to && c <= static_cast<int>(row.size()); ++c)
        if (row[static_cast<std::size_t>(c - 1)] != U' ') return true;
    return false;
  };
  if (!letter_drawn(29, 35) || !letter_drawn(37, 42) || !letter_drawn(44, 51))
    return ::testing::AssertionFailure() << "one of the three letters is empty";
  auto most_frequent = [&](const std::u32string& row) {
    char32_t best = 0;
    long best_count = -1;
    for (char32_t g : U"█▄▌▐▀") {
      if (g == 0) continue;
      long n = std::count(row.begin(), row.end(), g);
      if (n > best_count) best = g, best_count = n;
    }
    return best;
  };
  if (most_frequent(rows[0]) != U'▄')
    return ::testing::AssertionFailure() << "row 1 is not drawn mainly with ▄";
  if (most_frequent(rows[4]) != U'▀')
    return ::testing::AssertionFailure() << "row 5 is not drawn mainly with ▀";
  return ::testing::AssertionSuccess();
}

// "Message in module TVG      at address HHHH:HHHH" as a pattern.
inline std::string report_pattern(const std::string& message) {
  return message + " in module TVG      at address [0-9A-F]{4}:[0-9A-F]{4}";
}

// ---- Screen model --------------------------------------------------------

inline std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A prompt row as shown: the prompt, "? " and what was typed after it.
inline std::string prompt_row(const std::string& prompt, const std::string& typed = "") {
  return trimmed(prompt + "? " + typed);
}

// The rows printed one after the other from row 1 of a cleared screen,
// each of at most 80 cells: the text window (rows 1 to 24 of the 80x25
// console, one row less than the terminal's height on a smaller one) shows
// the last of them, and every row below it stays blank.
inline ::testing::AssertionResult screen_shows(const PtySession& s, const std::vector<std::string>& lines) {
  const int window = std::min(s.rows(), 25) - 1;
  const std::size_t top = lines.size() > static_cast<std::size_t>(window) ? lines.size() - window : 0;
  std::ostringstream diff;
  for (int r = 1; r <= s.rows(); ++r) {
    std::size_t i = top + static_cast<std::size_t>(r - 1);
    std::string expected = (r <= window && i < lines.size()) ? trimmed(lines[i]) : "";
    std::string actual = s.row_text(r);
    if (actual != expected)
      diff << "row " << r << ": expected \"" << expected << "\"\n        got \"" << actual << "\"\n";
  }
  if (diff.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << diff.str() << s.dump();
}

// ---- Stream mode ---------------------------------------------------------

// Rows as console stream mode writes them: CP437 bytes, each row ended by
// 0D 0A.
inline std::string crlf_rows(const std::vector<std::string>& rows) {
  std::string out;
  for (const auto& row : rows) out += utf8_to_cp437(row) + "\r\n";
  return out;
}

// The stream from the committed record's "Complete." on to the closing prompt.
inline const std::string kAtClosingPrompt = crlf_rows({kCompleteRow}) + utf8_to_cp437(kClosingPrompt) + "? ";

// The menu's fifteen rows as the stream carries them. The logo rows are
// the program's own drawing: they are taken from `out` after their geometry
// is checked.
inline std::string stream_menu(const std::string& out) {
  std::string logo;
  std::vector<std::u32string> glyphs;
  std::size_t pos = 0;
  for (int i = 0; i < 5; ++i) {
    std::size_t end = out.find("\r\n", pos);
    if (end == std::string::npos) break;
    std::u32string row;
    for (std::size_t k = pos; k < end; ++k) row += cp437_glyph(static_cast<unsigned char>(out[k]));
    glyphs.push_back(row);
    logo += out.substr(pos, end - pos + 2);
    pos = end + 2;
  }
  EXPECT_TRUE(logo_is_well_formed(glyphs));
  return logo + crlf_rows(kMenuRows6To15);
}

// Exact bytes; on a mismatch the message shows where they part.
inline ::testing::AssertionResult same_bytes(const std::string& expected, const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  auto show = [](const std::string& text, std::size_t from) {
    std::string shown;
    for (std::size_t i = from; i < text.size() && i < from + 120; ++i) {
      auto c = static_cast<unsigned char>(text[i]);
      if (c >= 0x20 && c < 0x7F) {
        shown += static_cast<char>(c);
      } else {
        char hex[8];
        (void)std::snprintf(hex, sizeof hex, "\\x%02X", c);  // four characters: always fits
        shown += hex;
      }
    }
    return shown;
  };
  std::size_t from = at > 40 ? at - 40 : 0;
  return ::testing::AssertionFailure() << "bytes differ at offset " << at << " (expected " << expected.size()
                                       << " bytes, got " << actual.size() << ")\n  expected: ..."
                                       << show(expected, from) << "\n  actual:   ..." << show(actual, from);
}

// The location "HHHH:HHHH" of the first error report in the output.
inline std::string report_location(const std::string& out) {
  std::smatch m;
  if (std::regex_search(out, m, std::regex("at address ([0-9A-F]{4}:[0-9A-F]{4})"))) return m[1];
  return "";
}

// ---- Running the program -------------------------------------------------

class TvgTest : public ::testing::Test {
 protected:
  TvgTest() {
    // The program's PCM is ALSA's null device: no real sound card is
    // touched, whatever the machine has. The null device takes samples as
    // fast as they come, so the tune passes at once.
    write_file(dir_ / "asound.conf",
               "</usr/share/alsa/alsa.conf>\n"
               "pcm.!default { type null }\n");
  }

  // A default PCM that cannot be opened: the program falls back to its
  // silent output paced by the clock, so the tune takes its real time.
  void without_sound_device() const {
    write_file(dir_ / "asound.conf",
               "</usr/share/alsa/alsa.conf>\n"
               "pcm.!default { type hw card 99 }\n");
  }

  ProgramLaunch program() const {
    ProgramLaunch launch;
    launch.argv = {TVG_BINARY};
    launch.cwd = dir_.path();
    launch.env = {{"ALSA_CONFIG_PATH", (dir_ / "asound.conf").string()}, {"HOME", dir_.path().string()}};
    return launch;
  }

  // The program with `arguments` after its name.
  ProgramLaunch program_with(const std::vector<std::string>& arguments) const {
    ProgramLaunch launch = program();
    launch.argv.insert(launch.argv.end(), arguments.begin(), arguments.end());
    return launch;
  }

  std::unique_ptr<PtySession> start(int rows = 25, int cols = 80) const {
    return start(program(), rows, cols);
  }

  static std::unique_ptr<PtySession> start(ProgramLaunch launch, int rows = 25, int cols = 80) {
    PtyOptions options;
    options.program = std::move(launch);
    options.rows = rows;
    options.cols = cols;
    return std::make_unique<PtySession>(options);
  }

  StreamResult run(std::string input, StreamOptions::InputKind kind = StreamOptions::InputKind::pipe) const {
    StreamOptions options;
    options.program = program();
    options.input = std::move(input);
    options.input_kind = kind;
    return run_stream(options);
  }

  std::filesystem::path answer_file() const { return dir_ / "TVG.APP"; }

  TempDir dir_;
};

// The cursor's row shows `prompt` and "? " with nothing typed after it, and
// the cursor waits right after it.
inline bool at_prompt(const PtySession& s, const std::string& prompt) {
  CursorPos c = s.cursor();
  return s.row_text(c.row) == prompt + "?" && c.col == cells(prompt) + 3 && s.cursor_visible();
}

inline ::testing::AssertionResult wait_for_prompt(PtySession& s, const std::string& prompt) {
  return s.wait_for([&] { return at_prompt(s, prompt); }, "the prompt \"" + prompt + "? \"");
}

// Types a line and Enter, then waits for the next prompt to be shown after
// the screen has changed (so a repeated prompt is not taken for the old one).
inline ::testing::AssertionResult answer(PtySession& s, const std::string& line,
                                         const std::string& next_prompt) {
  ScreenSnapshot before = s.snapshot();
  s.send(line + key::enter);
  return s.wait_for_change(
      before, [&] { return at_prompt(s, next_prompt); }, "the prompt \"" + next_prompt + "? \"");
}

// The program has taken the terminal over (echo off): from here keys are
// its own, not the line discipline's.
inline ::testing::AssertionResult wait_for_raw_mode(PtySession& s) {
  return s.wait_for([&] { return (s.termios_now().c_lflag & ECHO) == 0 || s.exit_status(); },
                    "the terminal in raw mode");
}

// The fresh main menu with its prompt on row 16.
inline ::testing::AssertionResult wait_for_menu(PtySession& s) {
  return s.wait_for(
      [&] {
        return s.cursor() == CursorPos{16, 52} && at_prompt(s, kMenuPrompt);
      },
      "the main menu's prompt on row 16");
}

// The key wait discards keys typed during its short pause, so the key is
// pressed again until the program ends. Returns how it ended.
inline ExitStatus press_key_until_exit(PtySession& s, const std::string& key_bytes = "x",
                                       Duration deadline = kDefaultDeadline) {
  auto until = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < until) {
    s.send(key_bytes);
    ExitStatus status = s.wait_for_exit(Duration{500});
    if (status.ended()) return status;
  }
  return s.wait_for_exit(Duration{0});
}

}  // namespace tvg::test
