// The membership application: the introduction, the question screen's rows,
// the nineteen questions with their answer-file labels, and the file's layout.
#pragma once

#include <array>
#include <string_view>

#include "app/screen_rows.hpp"

namespace tvg::application_texts {

// Printed from top to bottom on a cleared screen. The array size is fixed: an extra row fails to
// compile, but a row taken out without lowering 21 leaves a default row at the end.
inline constexpr std::array<ScreenRow, 21> kIntroduction{{
    {8, "T R A N S P o R T E R S    of    V i N T A G E"},
    {54, "G A M E S"},
    {0, ""},
    {0, ""},
    {15, "-=-=-=-=- New Member Application -=-=-=-=-"},
    {0, ""},
    {8, "So, you're thinking about joining TVG, eh?"},
    {8, "Well, then, first, listen to a little bit about us...."},
    {0, ""},
    {3, "If you're looking to become a really + 3l33t +  person, look elsewhere."},
    {3, "TVG is definately not Elite. We are a humble group, dedicated to"},
    {3, "spreading vintage games around. Obviously, the really + 3133t +  groups"},
    {3, "out there won't give us respect at first (or ever), but we don't care."},
    {3, "We're not out to become well known for being lame and cheesy, we want"},
    {3, "to be known as a well liked group. We don't deal in 0 day, top of the"},
    {3, "line Warez. We put out quality Classics from the past. A long time ago"},
    {3, "the scene was a lot different than it is now. It wasn't about who could"},
    {3, "spread the most the fastest, it was about who had the best, and everybody"},
    {3, "shared.... And that's the way we like it."},
    {32, "- ZeNiTH"},
    {0, "And now, onto the questionairre...."},
}};

// The number read at this prompt is discarded, so its value has no effect on what follows.
inline constexpr std::string_view kIntroPrompt = "Enter to continue";

inline constexpr ScreenRow kGeneralHeading{32, "{General Crap}"};
inline constexpr ScreenRow kOtherHeading{33, "{Other Crap}"};
// Text alone, without a ScreenRow; the question screen wraps it in one with 0 as its first value.
inline constexpr std::string_view kPositionsHeading =
    "What position are you applying for (Type Y to apply, N for each no)";
inline constexpr ScreenRow kLegalHeading{33, "{Legal Crap}"};
inline constexpr ScreenRow kDoneHeading{27, "{Done with this Crap}"};
// The sentence breaks off at "or" and goes on in kEmailRowStart, so the two rows must stay next to
// each other and be reworded together.
inline constexpr std::string_view kSubmitRow =
    "Ok, that's about it. Just submit TVG.APP to either: ZeNiTH, VoxHelm, zZPyRoZz or";
// The founder's address from the settings is appended directly, hence the space at the end.
inline constexpr std::string_view kEmailRowStart = "VoidDuke on IRC. Or, you can E-Mail it to ZeNiTH at: ";
// Shown once the last answer is in and before the first line is written, although the file has
// been open since before the first question.
inline constexpr std::string_view kCreating = "Creating file TVG.APP Please Wait.";
inline constexpr std::string_view kComplete = "Complete.";
inline constexpr std::string_view kClosingPrompt = "Press Any Key to Return to the Main Menu";

inline constexpr std::string_view kAnswerFileName = "TVG.APP";
// The open, each write and the commit must all name this same channel.
inline constexpr int kAnswerChannel = 1;
inline constexpr int kDefaultRecordLength = -1;

// The prompt goes to the screen and the label to the answer file, in front of the answer. They are
// separate texts, so rewording one leaves the other as it was.
struct Question {
  std::string_view prompt;
  std::string_view label;
};

// The application record's fields, in question order.
enum Field {
  // Values count up from 0 and serve as indexes into kQuestions and the record, and as offsets
  // from Site::question_first. The question screen asks ranges of them, for example handle to
  // top_boards as 0 to 5, so a field moved or inserted here changes what is asked under which
  // heading.
  handle,
  real_name,
  other_aliases,
  email_address,
  years_in_scene,
  top_boards,
  hours_online_weekly,
  runs_board,
  distro_site,
  // courier to supplier, 9 to 14, are asked as one range under the positions heading and must stay
  // together.
  courier,
  coder,
  ansi_artist,
  graphics,
  music,
  supplier,
  megs_held,
  willing_to_share,
  law_enforcement_relation,
  would_turn_in,
  // Must stay last: its value, 19, is the size of both kQuestions and the record.
  field_count,
};

// Entries are matched to Field by position alone, and nothing checks the match: entry 10 has to be
// the coder question because coder is 10. Swapping two entries would store answers under the wrong
// field without a compile error.
inline constexpr std::array<Question, field_count> kQuestions{{
    {"Your handle", "Handle - "},
    {"Your real name", "Real Name - "},
    {"Other Aliases", "Other Aliases - "},
    {"Your E-Mail Address", "E-Mail Adress - "},
    {"Years in the scene", "Years on scene - "},
    {"Top boards you call, with area codes", "Top Boards Called - "},
    {"Hours you spend online weekly", "Hours On-Line Weekly - "},
    {"Do you run a board", "Run Board? - "},
    {"Would you like to be a distro site", "Would like to be a Distro Site? -"},
    {"Courier", "Courier - "},
    {"Coder (if Y type languages after", "Coder (and languages) - "},
    {"ANSi Artist", "ANSi GRFX - "},
    {"Graphics", "Graphics - "},
    {"Music", "Music - "},
    {"Supplier", "Supplier - "},
    {"How many Megs of Vintage Games do you have", "Megs of Vintage Games - "},
    {"Are you willing to share it", "Willing to share it? - "},
    {"Are you remotely related to someone who is involved in Law Enforcement",
     "Related to Someone in Law Enforcement - "},
    {"Would you turn us in for a quick buck", "Turn us in? - "},
}};

// The answer file's 23 lines: a labelled answer, an empty line, or the lone
// positions literal.
struct AnswerLine {
  // Decides how the line is written: labelled sends a label and its answer through write_items,
  // literal sends one item the same way, and empty uses print_line_to.
  enum class Kind { labelled, empty, literal } kind;
  // Read for labelled lines only. The default, 19, is one past the last valid index, so a labelled
  // line must name its field.
  Field field = field_count;
};

inline constexpr std::string_view kPositionsLiteral = "Postitions Applied for Y = Applying";

// Made up of 19 labelled lines, three empty ones and one literal. The index of a line is also its
// offset from Site::answer_line_first, so it differs from the field number: courier is field 9 but
// line index 11. Adding or moving a line shifts the sites reported for those after it.
inline constexpr std::array<AnswerLine, 23> kAnswerLines{{
    {AnswerLine::Kind::labelled, handle},
    {AnswerLine::Kind::labelled, real_name},
    {AnswerLine::Kind::labelled, other_aliases},
    {AnswerLine::Kind::labelled, email_address},
    {AnswerLine::Kind::labelled, years_in_scene},
    {AnswerLine::Kind::labelled, top_boards},
    {AnswerLine::Kind::labelled, hours_online_weekly},
    {AnswerLine::Kind::labelled, runs_board},
    {AnswerLine::Kind::labelled, distro_site},
    {AnswerLine::Kind::empty},
    {AnswerLine::Kind::literal},
    {AnswerLine::Kind::labelled, courier},
    {AnswerLine::Kind::labelled, coder},
    {AnswerLine::Kind::labelled, ansi_artist},
    {AnswerLine::Kind::labelled, graphics},
    {AnswerLine::Kind::labelled, music},
    {AnswerLine::Kind::labelled, supplier},
    {AnswerLine::Kind::empty},
    {AnswerLine::Kind::labelled, megs_held},
    {AnswerLine::Kind::labelled, willing_to_share},
    {AnswerLine::Kind::empty},
    {AnswerLine::Kind::labelled, law_enforcement_relation},
    {AnswerLine::Kind::labelled, would_turn_in},
}};

}  // namespace tvg::application_texts
