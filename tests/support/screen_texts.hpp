// The program's fixed screen texts as the user reads them (UTF-8), and the
// answer file's lines, written out letter for letter apart from the
// program's own tables: the end-to-end tests compare them with the screen,
// the flow tests take them as code page 437 bytes (support/cp437.hpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tvg::test::screen_text {

// Holds the expected screen texts as rows with their leading blanks, and builds the rows and file
// lines that depend on an address or on answers. blanks() gives a row its indent: blanks(37, "3 -
// Quit") puts the 3 in column 38. The count must not be negative, as the cast would make it a huge
// length. Rows have no trailing blanks, which is how PtySession::row_text() reads them.
// question_screen_rows() and answer_file_record() both pick from kQuestions by index, so its order
// sets both the screen and the file.
inline std::string blanks(int count, std::string_view text = "") {
  return std::string(static_cast<std::size_t>(count), ' ').append(text);
}

// ---- Main menu: rows 6 to 15 (rows 1 to 5 are the logo) and its prompt ----

inline const std::vector<std::string> kMenuRows6To15 = {
    blanks(32, "TRÆNSPORTERS oƒ"),
    blanks(34, "+ V¡NTAGE GÆMεS +"),
    "",
    blanks(30, "╔════════════════════╗"),
    blanks(30, "╠TVG Ifomation system╣"),
    blanks(30, "╚════════════════════╝"),
    blanks(32, "Coded by zZPyRoZz"),
    blanks(29, "1 - Learn more about TVG"),
    blanks(32, "2 - Apply for TVG"),
    blanks(37, "3 - Quit"),
};
// Prompts are given without the "? " the line input puts after them.
inline const std::string kMenuPrompt = blanks(32, "Please Choose One");
inline const std::string kComplaint = blanks(29, "Invalid Choice!! 1 or 2!!");

// ---- Information screen ----------------------------------------------------

inline std::vector<std::string> info_rows(std::string_view group_email) {
  // The entries are lines as written, not always screen rows: the one starting "If you plan to
  // apply" has 132 characters with its indent and does not fit in one row of 80 columns.
  return {
      blanks(2, "T R Æ N S P O R T E R S    oƒ    V ¡ N T A G E"),
      blanks(40, "G A M É S"),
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
inline const std::string kInfoPrompt = "Press Any Key to Return to The Main Menu";

// ---- Membership application ------------------------------------------------

inline const std::vector<std::string> kIntroRows = {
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
inline const std::string kIntroPrompt = "Enter to continue";

// The wording on the screen and in the file differs, so each question has both: "Your handle" is
// asked, "Handle - " is stored.
struct Question {
  std::string prompt;
  std::string label;  // in the answer file
};
// The position is the question's number: 0 to 8 are general and other questions, 9 to 14 the
// positions applied for, 15 and 16 the games, 17 and 18 the legal part. Inserting or moving one
// means changing the ranges in both functions below. Labels are compared letter for letter, so
// tidying a spelling or a trailing blank changes the expected file.
inline const std::vector<Question> kQuestions = {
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
};

inline const std::string kGeneralHeading = blanks(32, "{General Crap}");
inline const std::string kOtherHeading = blanks(33, "{Other Crap}");
inline const std::string kPositionsLine =
    "What position are you applying for (Type Y to apply, N for each no)";
inline const std::string kLegalHeading = blanks(33, "{Legal Crap}");
inline const std::string kDoneHeading = blanks(27, "{Done with this Crap}");
// Exactly 80 characters, a full row at the default width. Its sentence goes on in email_row(), so
// the two have to stay next to each other.
inline const std::string kSubmitRow =
    "Ok, that's about it. Just submit TVG.APP to either: ZeNiTH, VoxHelm, zZPyRoZz or";
inline std::string email_row(std::string_view founder_email) {
  return "VoidDuke on IRC. Or, you can E-Mail it to ZeNiTH at: " + std::string(founder_email);
}
inline const std::string kCreatingRow = "Creating file TVG.APP Please Wait.";
inline const std::string kCompleteRow = "Complete.";
inline const std::string kClosingPrompt = "Press Any Key to Return to the Main Menu";
inline const std::string kHitAnyKey = "Hit any key to return to system";

// The question screen's rows after its heading, down to "Creating file
// ...": a question (its index into kQuestions) or a row of text.
struct QuestionScreenRow {
  int question = -1;  // -1: `text` is the row
  std::string text;
};
// Lists the rows in the order they appear, 35 in all. That is more than the 25 rows a session has
// by default, so they cannot all be on such a screen at once.
inline std::vector<QuestionScreenRow> question_screen_rows(std::string_view founder_email) {
  // Starts with the empty row that follows the heading.
  std::vector<QuestionScreenRow> rows{{-1, ""}};
  // Both ends are included: ask(0, 5) adds six rows.
  const auto ask = [&rows](int first, int last) {
    for (int q = first; q <= last; ++q) rows.push_back({q, ""});
  };
  const auto say = [&rows](const std::vector<std::string>& texts) {
    for (const std::string& text : texts) rows.push_back({-1, text});
  };
  ask(0, 5);
  say({"", kOtherHeading, ""});
  ask(6, 8);
  // Stands between questions 8 and 9, as it introduces the positions that the next six ask about.
  say({kPositionsLine});
  ask(9, 14);
  say({""});
  ask(15, 16);
  say({"", "", kLegalHeading, ""});
  ask(17, 18);
  say({"", kDoneHeading, "", kSubmitRow, email_row(founder_email), kCreatingRow});
  return rows;
}

// The 23 lines an application appends to the answer file for its nineteen
// answers (code page 437 bytes, as stored).
inline std::string answer_file_record(const std::vector<std::string>& answers) {
  // One line of the file, label and answer each in quotes: field 0 with the answer "Bob" gives
  // "Handle - ","Bob" and a CR LF. The answer goes in as it is, with no escaping or conversion, so
  // it has to be in code page 437 already. With too few answers, at() throws std::out_of_range.
  const auto line = [&answers](std::size_t field) {
    return "\"" + kQuestions.at(field).label + "\",\"" + answers.at(field) + "\"\r\n";
  };
  std::string out;
  // The first nine fields run on without a break here, though the screen puts a heading between
  // questions 5 and 6.
  for (std::size_t f = 0; f < 9; ++f) out += line(f);
  // The leading CR LF makes an empty line before the caption. The caption's spelling is part of
  // the expected bytes.
  out += "\r\n\"Postitions Applied for Y = Applying\"\r\n";
  for (std::size_t f = 9; f < 15; ++f) out += line(f);
  // An empty line goes before field 15 and another before field 17. The total is 9 fields, 2 lines
  // for the break and caption, 6 fields, then 1 + 2 + 1 + 2, which makes 23.
  out += "\r\n" + line(15) + line(16) + "\r\n" + line(17) + line(18);
  return out;
}

}  // namespace tvg::test::screen_text
