// The flow's screens as the events a run logs (code page 437 bytes), built
// from the screen texts the end-to-end tests read too
// (support/screen_texts.hpp): a case builds what it expects from these, so a
// changed text, row or order in the flow shows.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/menu_texts.hpp"
#include "base/sites.hpp"
#include "support/cp437.hpp"
#include "support/screen_texts.hpp"
#include "tune/startup_tune_fixture.hpp"

namespace tvg::test {

using Events = std::vector<std::string>;

// Both logs alike, or where they part: the first event that differs (or is
// missing, or extra), with the events before it for context.
inline ::testing::AssertionResult same_events(const Events& actual, const Events& expected) {
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  if (at == actual.size() && at == expected.size()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "the events part at event " << at << " (of " << actual.size() << " logged, " << expected.size()
          << " expected)\n";
  for (std::size_t before = at >= 3 ? at - 3 : 0; before < at; ++before) {
    failure << "  same:     [" << actual[before] << "]\n";
  }
  failure << "  logged:   " << (at < actual.size() ? "[" + actual[at] + "]" : "(nothing)") << "\n";
  failure << "  expected: " << (at < expected.size() ? "[" + expected[at] + "]" : "(nothing)");
  return failure;
}

using screen_text::blanks;

// A screen text as the flow prints it.
inline std::string cp437(std::string_view utf8) { return utf8_to_cp437(utf8); }

inline void append(Events& to, const Events& more) { to.insert(to.end(), more.begin(), more.end()); }

// The logo's rows from the menu texts' grid and blanks, each grid letter
// drawn here by its own table of code page 437 block glyphs, kept apart from
// the flow's so that a wrong glyph there shows (the grid's geometry is
// checked with the tables).
inline std::string logo_row(std::size_t row) {
  std::string text = blanks(menu_texts::kLogoBlanks[row]);
  for (const char c : menu_texts::kLogoGrid[row]) {
    switch (c) {
      case '#': text += '\xDB'; break;
      case 'm': text += '\xDC'; break;
      case '[': text += '\xDD'; break;
      case ']': text += '\xDE'; break;
      case 'w': text += '\xDF'; break;
      default: text += ' '; break;
    }
  }
  return text;
}

// Prompts as the line input shows them, with "? " after the text.
inline const std::string kMenuPrompt = cp437(screen_text::kMenuPrompt) + "? ";
inline const std::string kComplaint = cp437(screen_text::kComplaint);

// The menu drawn afresh, then its prompt answered.
inline Events menu(std::string_view answer) {
  Events events{"clear", logo_row(0), logo_row(1), logo_row(2), logo_row(3), logo_row(4)};
  for (const std::string& row : screen_text::kMenuRows6To15) events.push_back(cp437(row));
  events.push_back(kMenuPrompt + std::string(answer));
  return events;
}

inline const std::string kTuneUntilItsCompletion = "tune heard to tick " + std::to_string(kCompletionTick);
inline const std::string kTuneUntilItsEnd = "tune heard to tick " + std::to_string(kEndTick);

inline const std::string kInfoPrompt = cp437(screen_text::kInfoPrompt) + "? ";

// The information screen; its prompt is answered by the case.
inline Events information_screen(std::string_view group_email) {
  Events events{"clear"};
  for (const std::string& row : screen_text::info_rows(group_email)) events.push_back(cp437(row));
  return events;
}

inline const Events kIntroduction = [] {
  Events events{"clear"};
  for (const std::string& row : screen_text::kIntroRows) events.push_back(cp437(row));
  return events;
}();
inline const std::string kIntroPrompt = cp437(screen_text::kIntroPrompt) + "? ";

inline const std::string kAnswerFileOpened = "file opened: C:\\TVG.APP";

// The question screen from its clear to the row that asks question `asked`
// (0-based), each asked question answered with the line typed for it; with
// `asked` 19, down to "Creating file ...". The last question's row is left
// with what was typed at it so far.
inline Events question_screen(const std::vector<std::string>& typed, std::string_view founder_email,
                              std::size_t asked = 19) {
  Events events{"clear", cp437(screen_text::kGeneralHeading), kAnswerFileOpened};
  for (const screen_text::QuestionScreenRow& row : screen_text::question_screen_rows(founder_email)) {
    if (row.question < 0) {
      events.push_back(cp437(row.text));
      continue;
    }
    const auto index = static_cast<std::size_t>(row.question);
    std::string shown = cp437(screen_text::kQuestions[index].prompt) + "? ";
    if (index < typed.size()) shown += typed[index];
    events.push_back(shown);
    if (index == asked) break;
  }
  return events;
}

inline const std::string kClosingPrompt = cp437(screen_text::kClosingPrompt) + "? ";

// The answer file's lines for the nineteen fields as they are stored.
inline std::string answer_record(const std::vector<std::string>& fields) {
  return screen_text::answer_file_record(fields);
}

inline std::string report(std::string_view message, Site site) {
  return std::string(message) + " in module TVG      at address " + format_address(address_of(site));
}

// The key wait after an error end or a break.
inline const Events kKeyWait{"", "pause 300 ms", cp437(screen_text::kHitAnyKey)};

inline Site question_site(std::size_t index) {
  return static_cast<Site>(static_cast<std::size_t>(Site::question_first) + index);
}
inline Site answer_line_site(std::size_t index) {
  return static_cast<Site>(static_cast<std::size_t>(Site::answer_line_first) + index);
}

}  // namespace tvg::test
