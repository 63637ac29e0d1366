// The flow's screens as the events a run logs, written out letter for letter
// (code page 437 bytes), and the answer file's lines: a case builds what it
// expects from these, so a changed text, row or order in the flow shows.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/menu_texts.hpp"
#include "base/sites.hpp"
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

inline std::string blanks(int count, std::string_view text = "") {
  return std::string(static_cast<std::size_t>(count), ' ').append(text);
}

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

inline const std::string kMenuPrompt = blanks(32, "Please Choose One? ");
inline const std::string kComplaint = blanks(29, "Invalid Choice!! 1 or 2!!");

// The menu drawn afresh, then its prompt answered.
inline Events menu(std::string_view answer) {
  const std::string line(20, '\xCD');
  Events events{"clear", logo_row(0), logo_row(1), logo_row(2), logo_row(3), logo_row(4)};
  append(events, {
                     blanks(32, "TR\x92NSPORTERS o\x9F"),
                     blanks(34, "+ V\xADNTAGE G\x92M\xEES +"),
                     "",
                     blanks(30, "\xC9" + line + "\xBB"),
                     blanks(30, "\xCCTVG Ifomation system\xB9"),
                     blanks(30, "\xC8" + line + "\xBC"),
                     blanks(32, "Coded by zZPyRoZz"),
                     blanks(29, "1 - Learn more about TVG"),
                     blanks(32, "2 - Apply for TVG"),
                     blanks(37, "3 - Quit"),
                     kMenuPrompt + std::string(answer),
                 });
  return events;
}

inline const std::string kTuneUntilItsCompletion = "tune heard to tick " + std::to_string(kCompletionTick);
inline const std::string kTuneUntilItsEnd = "tune heard to tick " + std::to_string(kEndTick);

inline const std::string kInfoPrompt = "Press Any Key to Return to The Main Menu? ";

// The information screen; its prompt is answered by the case.
inline Events information_screen(std::string_view group_email) {
  return {
      "clear",
      blanks(2, "T R \x92 N S P O R T E R S    o\x9F    V \xAD N T A G E"),
      blanks(40, "G A M \x90 S"),
      "",
      "",
      blanks(16, "[-S-e-n-i-o-r--S-t-a-f-f-]"),
      blanks(5, "[-] ZeNiTH: Founder/Courier/Supplier/Scrubby Coder"),
      blanks(7, "[-] Voidwalking Duke: Supplier/Gfx"),
      blanks(9, "[-] tELNeT: Courier"),
      blanks(11, "[-] JinxBot: Courier/Supplier"),
      blanks(13, "[-] ZzPyRozZ: Supplier/Coder/Packager/Binary Gfx"),
      "",
      blanks(14, "Where to find -={TVG}=-"),
      blanks(16, "IRC: #tapeshed and #TVG"),
      blanks(18, "E-Mail: ").append(group_email),
      "",
      blanks(6, "The latest -={TVG}=- releases are always available in"),
      blanks(21, "#tapeshed and #TVG"),
      "",
      blanks(8, "Sorry dudes, there hasn't really been a release from us in a while,"),
      "because the groups been going through some changes, mainly because most of",
      "the newly attained members have been total bums, and have been dropped, as",
      "you can see by the updated roster above....",
      blanks(
          8,
          "If you plan to apply for TVG, at least plan to do group, cause I'm sick of people applying just "
          "for the hell of it when they"),
      "can't do shit. (No offense to the people who can.)",
  };
}

inline const Events kIntroduction{
    "clear",
    blanks(8, "T R A N S P o R T E R S    of    V i N T A G E"),
    blanks(54, "G A M E S"),
    "",
    "",
    blanks(15, "-=-=-=-=- New Member Application -=-=-=-=-"),
    "",
    blanks(8, "So, you're thinking about joining TVG, eh?"),
    blanks(8, "Well, then, first, listen to a little bit about us...."),
    "",
    blanks(3, "If you're looking to become a really + 3l33t +  person, look elsewhere."),
    blanks(3, "TVG is definately not Elite. We are a humble group, dedicated to"),
    blanks(3, "spreading vintage games around. Obviously, the really + 3133t +  groups"),
    blanks(3, "out there won't give us respect at first (or ever), but we don't care."),
    blanks(3, "We're not out to become well known for being lame and cheesy, we want"),
    blanks(3, "to be known as a well liked group. We don't deal in 0 day, top of the"),
    blanks(3, "line Warez. We put out quality Classics from the past. A long time ago"),
    blanks(3, "the scene was a lot different than it is now. It wasn't about who could"),
    blanks(3, "spread the most the fastest, it was about who had the best, and everybody"),
    blanks(3, "shared.... And that's the way we like it."),
    blanks(32, "- ZeNiTH"),
    "And now, onto the questionairre....",
};
inline const std::string kIntroPrompt = "Enter to continue? ";

inline const std::array<std::string_view, 19> kQuestionPrompts{
    "Your handle",
    "Your real name",
    "Other Aliases",
    "Your E-Mail Address",
    "Years in the scene",
    "Top boards you call, with area codes",
    "Hours you spend online weekly",
    "Do you run a board",
    "Would you like to be a distro site",
    "Courier",
    "Coder (if Y type languages after",
    "ANSi Artist",
    "Graphics",
    "Music",
    "Supplier",
    "How many Megs of Vintage Games do you have",
    "Are you willing to share it",
    "Are you remotely related to someone who is involved in Law Enforcement",
    "Would you turn us in for a quick buck",
};

inline const std::string kAnswerFileOpened = "file opened: C:\\TVG.APP";

// The question screen from its clear to the row that asks question `asked`
// (0-based), each asked question answered with the line typed for it; with
// `asked` 19, down to "Creating file ...". The last question's row is left
// with what was typed at it so far.
inline Events question_screen(const std::vector<std::string>& typed, std::string_view founder_email,
                              std::size_t asked = 19) {
  // A number is the question of that index; anything else is a row.
  struct Item {
    int question;
    std::string_view row;
  };
  const std::string general = blanks(32, "{General Crap}");
  const std::string other = blanks(33, "{Other Crap}");
  const std::string legal = blanks(33, "{Legal Crap}");
  const std::string done = blanks(27, "{Done with this Crap}");
  const std::string email_row =
      "VoidDuke on IRC. Or, you can E-Mail it to ZeNiTH at: " + std::string(founder_email);
  const std::vector<Item> items{
      {-1, ""},
      {0, {}},
      {1, {}},
      {2, {}},
      {3, {}},
      {4, {}},
      {5, {}},
      {-1, ""},
      {-1, other},
      {-1, ""},
      {6, {}},
      {7, {}},
      {8, {}},
      {-1, "What position are you applying for (Type Y to apply, N for each no)"},
      {9, {}},
      {10, {}},
      {11, {}},
      {12, {}},
      {13, {}},
      {14, {}},
      {-1, ""},
      {15, {}},
      {16, {}},
      {-1, ""},
      {-1, ""},
      {-1, legal},
      {-1, ""},
      {17, {}},
      {18, {}},
      {-1, ""},
      {-1, done},
      {-1, ""},
      {-1, "Ok, that's about it. Just submit TVG.APP to either: ZeNiTH, VoxHelm, zZPyRoZz or"},
      {-1, email_row},
      {-1, "Creating file TVG.APP Please Wait."},
  };
  Events events{"clear", general, kAnswerFileOpened};
  for (const Item& item : items) {
    if (item.question < 0) {
      events.emplace_back(item.row);
      continue;
    }
    const auto index = static_cast<std::size_t>(item.question);
    std::string row = std::string(kQuestionPrompts[index]) + "? ";
    if (index < typed.size()) row += typed[index];
    events.push_back(row);
    if (index == asked) break;
  }
  return events;
}

inline const std::string kClosingPrompt = "Press Any Key to Return to the Main Menu? ";

// The answer file's lines for the nineteen fields as they are stored.
inline std::string answer_record(const std::vector<std::string>& fields) {
  const auto labelled = [&fields](std::string_view label, std::size_t field) {
    return "\"" + std::string(label) + "\",\"" + fields.at(field) + "\"\r\n";
  };
  return labelled("Handle - ", 0) + labelled("Real Name - ", 1) + labelled("Other Aliases - ", 2) +
         labelled("E-Mail Adress - ", 3) + labelled("Years on scene - ", 4) +
         labelled("Top Boards Called - ", 5) + labelled("Hours On-Line Weekly - ", 6) +
         labelled("Run Board? - ", 7) + labelled("Would like to be a Distro Site? -", 8) + "\r\n" +
         "\"Postitions Applied for Y = Applying\"\r\n" + labelled("Courier - ", 9) +
         labelled("Coder (and languages) - ", 10) + labelled("ANSi GRFX - ", 11) +
         labelled("Graphics - ", 12) + labelled("Music - ", 13) + labelled("Supplier - ", 14) + "\r\n" +
         labelled("Megs of Vintage Games - ", 15) + labelled("Willing to share it? - ", 16) + "\r\n" +
         labelled("Related to Someone in Law Enforcement - ", 17) + labelled("Turn us in? - ", 18);
}

inline std::string report(std::string_view message, Site site) {
  return std::string(message) + " in module TVG      at address " + format_address(address_of(site));
}

// The key wait after an error end or a break.
inline const Events kKeyWait{"", "pause 300 ms", "Hit any key to return to system"};

inline Site question_site(std::size_t index) {
  return static_cast<Site>(static_cast<std::size_t>(Site::question_first) + index);
}
inline Site answer_line_site(std::size_t index) {
  return static_cast<Site>(static_cast<std::size_t>(Site::answer_line_first) + index);
}

}  // namespace tvg::test
