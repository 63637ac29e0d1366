// The answer-file reader over made-up files: whole applications with every
// byte an answer can hold, damaged ones between two whole ones (each
// reported once at its offset, the others read), padding and the file's
// end; every case fed at once, a byte at a time and in larger pieces.
#include <functional>

#include <gtest/gtest.h>

#include "export/export_cases.hpp"

namespace tvg::test {
namespace {

// Sizes passed on to read_answer_file. With 1, a cut falls between each two neighbouring bytes, so
// between the CR and LF of a line end and inside each label too.
const std::vector<std::size_t> kPieces = {0, 1, 4096};

// The reader's result, the same however the bytes are cut into pieces.
Recorded read_in_every_piece_size(const std::string& bytes,
                                  const std::vector<std::size_t>& pieces = kPieces) {
  // This is the reference the other runs are compared with, and it is what the caller gets back.
  // One set of checks in a test thus speaks for each size in the list. A mismatch is recorded
  // without stopping, so the remaining sizes still run.
  const Recorded whole = read_answer_file(bytes);
  for (std::size_t piece : pieces)
    EXPECT_EQ(read_answer_file(bytes, piece), whole) << "fed " << piece << " at a time";
  return whole;
}

// An expected application, given by the offset of its first byte in the whole input and its
// answers. The answers are compared as they stand, without decoding, so tags have to be plain
// ASCII, which reads the same in CP437 and UTF-8.
Recorded::Application tagged_at(const std::string& tag, std::size_t offset) {
  return {offset, tagged_answers(tag)};
}

TEST(ApplicationReader, ReadsEachApplicationWithItsOffset) {
  const std::string a = tagged_record("A");
  const std::string b = tagged_record("B");
  const Recorded read = read_in_every_piece_size(a + b);
  // Records follow each other with nothing between them, so B begins at exactly the length of A.
  EXPECT_EQ(read.applications, (std::vector{tagged_at("A", 0), tagged_at("B", a.size())}));
  EXPECT_TRUE(read.damages.empty()) << read;
}

TEST(ApplicationReader, AnswersAreTheBytesBetweenTheQuotesDecodedAsTheScreenShowsThem) {
  // Every byte but the line ends, 1A among them; double quotes and commas
  // too, unescaped, as the program writes them.
  std::string every_byte;
  // The counter is an int so that it can reach 256 and end the loop. The string gets 254 bytes, 00
  // and the double quote included. CR and LF stay out because they are what ends a line of the
  // file.
  for (int b = 0; b < 256; ++b)
    if (b != 0x0D && b != 0x0A) every_byte += static_cast<char>(b);
  std::vector<std::string> answers = tagged_answers("Q");
  answers[0] = every_byte;
  answers[1] = "\"";
  answers[2] = "\",\"";
  answers[3] = "";
  answers[4] = "a, \"b\", c";
  answers[5] = "\"\"";
  const Recorded read = read_in_every_piece_size(answer_file_record(answers));
  // A fatal check, because the code below indexes element 0, which must not be done on an empty
  // vector.
  ASSERT_EQ(read.applications.size(), 1U) << read;
  std::vector<std::string> expected;
  // The file holds CP437 bytes but the reader hands out UTF-8, so the expected answers go through
  // the same conversion. For the bytes above 7F the two forms differ in length.
  for (const auto& answer : answers) expected.push_back(cp437_to_utf8(answer));
  EXPECT_EQ(read.applications[0].answers, expected);
}

// An answer may hold the end-of-file byte: the program writes what was typed
// unchanged, and a file edited by hand or written elsewhere can hold one.
// Only the 1A bytes after the last whole application, up to the file's end,
// are padding.
TEST(ApplicationReader, AnEndOfFileByteInsideAnAnswerIsPartOfIt) {
  const std::string a = tagged_record("A");
  const std::string run(200, '\x1a');  // more than the 128 bytes the append position is looked for in
  // The field counts from zero, so 18 is what the trace calls answer 19. Some literals are split
  // in two because a \x escape takes in as many hex digits as follow: written in one piece, 1A and
  // the letter b or a after it would become one number too large for a char.
  const struct {
    std::size_t field;
    std::string answer;
  } cases[] = {
      {0,
       "a\x1a"
       "b"},
      {0, "\x1a"},
      {1,
       "\x1a"
       "at the start"},
      {2, "at the end\x1a"},
      {5, "\x1a\",\"\x1a"},
      {18, run},
      {18, "last\x1a"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> answers = tagged_answers("B");
    answers[c.field] = c.answer;
    const std::string b = answer_file_record(answers);
    std::vector<std::string> expected = tagged_answers("B");
    expected[c.field] = cp437_to_utf8(c.answer);
    // No padding, a little, and more than 128 bytes. With an answer that itself ends in 1A, just
    // the closing quote and the line end separate the answer's 1A bytes from those of the padding.
    for (const std::string& padding : {std::string(), std::string(3, '\x1a'), run}) {
      SCOPED_TRACE("answer " + std::to_string(c.field + 1) + " of " + std::to_string(c.answer.size()) +
                   " bytes, padded with " + std::to_string(padding.size()));
      // The same record A closes the input, so its offset is what tells it from the first one. The
      // offset has to count the padding: with three bytes of it, the last record begins at
      // a.size() + b.size() + 3.
      const Recorded read = read_in_every_piece_size(a + b + padding + a);
      EXPECT_EQ(
          read.applications,
          (std::vector<Recorded::Application>{
              tagged_at("A", 0), {a.size(), expected}, tagged_at("A", a.size() + b.size() + padding.size())}))
          << read;
      EXPECT_TRUE(read.damages.empty()) << read;
      // The same bytes without a record after them, so the padding now runs to the end of the
      // file. It must yield neither a third application nor a damage report.
      const Recorded last = read_in_every_piece_size(a + b + padding);
      EXPECT_EQ(last.applications,
                (std::vector<Recorded::Application>{tagged_at("A", 0), {a.size(), expected}}))
          << last;
      EXPECT_TRUE(last.damages.empty()) << last;
    }
  }
  // The glyph of 1A, as the screen shows it.
  std::vector<std::string> answers = tagged_answers("B");
  answers[0] =
      "a\x1a"
      "b";
  const Recorded read = read_answer_file(answer_file_record(answers));
  ASSERT_EQ(read.applications.size(), 1U) << read;
  // The arrow is written out here instead of being taken from cp437_to_utf8, so this check still
  // holds the decoding to account if that function changes.
  EXPECT_EQ(read.applications[0].answers[0], "a\u2192b");
}

// Covers an empty file, a single 1A and 300 of them. With no line begun, there is no application
// that could be reported as torn.
TEST(ApplicationReader, AFileOfNothingOrOfPaddingHoldsNoApplication) {
  for (const std::string& bytes : {std::string(), std::string(1, '\x1a'), std::string(300, '\x1a')}) {
    const Recorded read = read_in_every_piece_size(bytes);
    EXPECT_TRUE(read.applications.empty() && read.damages.empty()) << read;
  }
}

TEST(ApplicationReader, PaddingAfterAnApplicationOrBetweenTwoIsNotDamage) {
  const std::string a = tagged_record("A");
  const std::string c = tagged_record("C");
  // The padding a DOS copy leaves at the end; and an application added at
  // the append position of a file padded beyond the 128 bytes searched.
  const Recorded at_end = read_in_every_piece_size(a + c + std::string(50, '\x1a'));
  EXPECT_EQ(at_end.applications, (std::vector{tagged_at("A", 0), tagged_at("C", a.size())}));
  EXPECT_TRUE(at_end.damages.empty()) << at_end;
  const Recorded between = read_in_every_piece_size(a + std::string(72, '\x1a') + c);
  // The 72 padding bytes belong to neither application, yet they count in the offset, which is a
  // position in the file and not a sum of record lengths.
  EXPECT_EQ(between.applications, (std::vector{tagged_at("A", 0), tagged_at("C", a.size() + 72)}));
  EXPECT_TRUE(between.damages.empty()) << between;
}

// A damaged application B between two whole ones, A and C.
struct DamageCase {
  const char* name;
  // B's bytes damaged, and the report expected, given B's whole bytes, the
  // offset of each of its lines in the file (1-based index) and its own.
  std::function<std::string(const std::string& b)> damaged;
  std::function<std::string(const std::function<std::size_t(int)>& line, std::size_t at)> what;
};

std::string without_line(const std::string& b, int line) {
  const auto starts = line_starts(b);
  const std::size_t from = starts[static_cast<std::size_t>(line - 1)];
  const std::size_t to = line < 23 ? starts[static_cast<std::size_t>(line)] : b.size();
  return b.substr(0, from) + b.substr(to);
}

// Changes the first occurrence. The text looked for must be in the record: find would otherwise
// return npos, and replace would throw std::out_of_range.
std::string replaced(std::string b, const std::string& from, const std::string& to) {
  return b.replace(b.find(from), from.size(), to);
}

std::string offset(std::size_t n) { return std::to_string(n); }

// Each case damages B in one way and gives the full text of the one report wanted. The indexes
// into line_starts count from zero while line() counts from one, so line_starts(b)[5] and line(6)
// mean the same line.
const DamageCase kDamageCases[] = {
    {"torn after a whole line", [](const std::string& b) { return b.substr(0, line_starts(b)[5]); },
     [](auto line, auto) {
       return "the application ends after line 5 of 23; the next one begins at offset " + offset(line(6));
     }},
    {"torn inside its first line", [](const std::string& b) { return b.substr(0, 5); },
     [](auto, auto at) {
       // Five bytes of B are left, so C begins at B's own offset plus 5.
       return "line 1 (at offset " + offset(at) + ") is cut off: the next one begins at offset " +
              offset(at + 5);
     }},
    {"torn inside a line", [](const std::string& b) { return b.substr(0, line_starts(b)[11] + 7); },
     [](auto line, auto) {
       return "line 12 (at offset " + offset(line(12)) + ") is cut off: the next one begins at offset " +
              offset(line(12) + 7);
     }},
    {"torn between CR and LF", [](const std::string& b) { return b.substr(0, line_starts(b)[19] - 1); },
     [](auto line, auto) {
       return "line 19 (at offset " + offset(line(19)) + ") is cut off: the next one begins at offset " +
              offset(line(20) - 1);
     }},
    {"torn before its last line end", [](const std::string& b) { return b.substr(0, b.size() - 2); },
     [](auto line, auto at) {
       // Just the final CR and LF are gone. The line's text is complete with its closing quote,
       // but without its end it still counts as cut off.
       return "line 23 (at offset " + offset(line(23)) + ") is cut off: the next one begins at offset " +
              offset(at + tagged_record("B").size() - 2);
     }},
    {"first line missing", [](const std::string& b) { return without_line(b, 1); },
     [](auto, auto at) { return "line 1 is missing: expected \"Handle - \" at offset " + offset(at); }},
    {"a labelled line missing", [](const std::string& b) { return without_line(b, 5); },
     [](auto line, auto) {
       return "line 5 is missing: expected \"Years on scene - \" at offset " + offset(line(5));
     }},
    {"an empty line missing", [](const std::string& b) { return without_line(b, 10); },
     [](auto line, auto) {
       return "line 10 is missing: expected an empty line at offset " + offset(line(10));
     }},
    {"the positions line missing", [](const std::string& b) { return without_line(b, 11); },
     [](auto line, auto) {
       return "line 11 is missing: expected \"Postitions Applied for Y = Applying\" at offset " +
              offset(line(11));
     }},
    {"last line missing", [](const std::string& b) { return without_line(b, 23); },
     [](auto line, auto) {
       return "the application ends after line 22 of 23; the next one begins at offset " + offset(line(23));
     }},
    {"a label edited",
     [](const std::string& b) { return replaced(b, "Years on scene - ", "Years in scene - "); },
     [](auto line, auto) {
       return "line 5 (at offset " + offset(line(5)) +
              "): expected \"Years on scene - \", found \"Years in scene - \",\"B5\"";
     }},
    {"the positions line edited", [](const std::string& b) { return replaced(b, "Postitions", "Positions"); },
     [](auto line, auto) {
       // Labels are matched byte for byte, with the spelling the program writes. The usual
       // spelling of the word is therefore damage.
       return "line 11 (at offset " + offset(line(11)) +
              "): expected \"Postitions Applied for Y = Applying\", found \"Positions Applied for Y = "
              "Applying\"";
     }},
    {"a line end lost", [](const std::string& b) { return replaced(b, "\"B3\"\r\n", "\"B3\""); },
     [](auto line, auto) {
       return "line 3 (at offset " + offset(line(3)) +
              ") holds line 4 too: the line end between them is lost";
     }},
    {"a CR lost", [](const std::string& b) { return replaced(b, "\"B2\"\r\n", "\"B2\"\n"); },
     [](auto line, auto) { return "line 2 (at offset " + offset(line(2)) + ") ends in LF without CR"; }},
    {"an LF lost", [](const std::string& b) { return replaced(b, "\"B2\"\r\n", "\"B2\"\r"); },
     [](auto line, auto) { return "line 2 (at offset " + offset(line(2)) + ") ends in CR without LF"; }},
    {"line ends turned into LF",
     [](const std::string& b) {
       std::string lf;
       for (char c : b)
         if (c != '\r') lf += c;
       return lf;
     },
     [](auto, auto at) { return "line 1 (at offset " + offset(at) + ") ends in LF without CR"; }},
    {"a closing quote lost", [](const std::string& b) { return replaced(b, "\"B2\"\r\n", "\"B2\r\n"); },
     [](auto line, auto) {
       return "line 2 (at offset " + offset(line(2)) + "): the answer has no closing double quote";
     }},
    {"a line cut right after its opening quote",
     [](const std::string& b) { return replaced(b, "\"B2\"\r\n", "\"\r\n"); },
     [](auto line, auto) {
       // One quote is left after the comma, and it is the opening one. It must not be counted as
       // the closing quote as well, which would give an empty answer.
       return "line 2 (at offset " + offset(line(2)) + "): the answer has no closing double quote";
     }},
    // The next application added at the append position of a file that
    // ends in a torn one and padding.
    {"torn inside a line, then padding",
     [](const std::string& b) { return b.substr(0, line_starts(b)[6] + 4) + std::string(5, '\x1a'); },
     [](auto line, auto) {
       return "line 7 (at offset " + offset(line(7)) + ") is cut off: the next one begins at offset " +
              offset(line(7) + 9);
     }},
    {"torn after a whole line, then padding",
     [](const std::string& b) { return b.substr(0, line_starts(b)[5]) + std::string(72, '\x1a'); },
     [](auto line, auto) {
       return "the application ends after line 5 of 23; the next one begins at offset " +
              offset(line(6) + 72);
     }},
    // A 1A in a damaged application is one of its bytes: the damage is
    // reported once.
    {"a line that is not an application's, holding 1A",
     [](const std::string&) { return std::string("hello\x1aworld\r\n"); },
     [](auto, auto at) {
       return "line 1 (at offset " + offset(at) + "): expected \"Handle - \", found hello\u2192world";
     }},
    {"1A in an answer without its closing quote",
     [](const std::string& b) {
       // The literal is split before the 2, which would otherwise be read as a further digit of
       // the \x escape.
       return replaced(b, "\"B2\"\r\n",
                       "\"B\x1a"
                       "2\r\n");
     },
     [](auto line, auto) {
       return "line 2 (at offset " + offset(line(2)) + "): the answer has no closing double quote";
     }},
    {"a label edited, 1A in a later answer",
     [](const std::string& b) {
       return replaced(replaced(b, "Years on scene - ", "Years in scene - "), "\"B8\"", "\"\x1a\x1a\"");
     },
     [](auto line, auto) {
       return "line 5 (at offset " + offset(line(5)) +
              "): expected \"Years on scene - \", found \"Years in scene - \",\"B5\"";
     }},
    {"1A at the start of a line", [](const std::string& b) { return replaced(b, "\"Other", "\x1a\"Other"); },
     [](auto line, auto) {
       return "line 3 (at offset " + offset(line(3)) +
              "): expected \"Other Aliases - \", found \u2192\"Other "
              "Aliases - \",\"B3\"";
     }},
    {"a line that is not an application's", [](const std::string&) { return std::string("hello\r\n"); },
     [](auto, auto at) {
       return "line 1 (at offset " + offset(at) + "): expected \"Handle - \", found hello";
     }},
};

TEST(ApplicationReader, ADamagedApplicationIsReportedOnceAtItsOffsetAndTheOthersAreRead) {
  const std::string a = tagged_record("A");
  const std::string b = tagged_record("B");
  const std::string c = tagged_record("C");
  const auto starts = line_starts(b);
  ASSERT_EQ(starts.size(), 23U);
  auto line = [&](int n) { return a.size() + starts[static_cast<std::size_t>(n - 1)]; };
  for (const DamageCase& damage : kDamageCases) {
    SCOPED_TRACE(damage.name);
    const std::string damaged = damage.damaged(b);
    const Recorded read = read_in_every_piece_size(a + damaged + c);
    // C is looked for right after the damaged bytes, whatever their number, which shows that the
    // reader finds its way back at the exact byte.
    EXPECT_EQ(read.applications, (std::vector{tagged_at("A", 0), tagged_at("C", a.size() + damaged.size())}))
        << read;
    // The damage carries the offset where B begins, even when its text names a later line.
    // Comparing the whole list also catches a second report.
    EXPECT_EQ(read.damages, (std::vector<Recorded::Damage>{{a.size(), damage.what(line, a.size())}})) << read;
  }
}

TEST(ApplicationReader, AnApplicationTornAtTheEndOfTheFileIsReported) {
  const std::string a = tagged_record("A");
  const std::string b = tagged_record("B");
  const std::size_t line8 = line_starts(b)[7];
  const std::string at8 = offset(a.size() + line8);
  // Here nothing follows B, so the wording differs from the cases above: a tear between CR and LF
  // is now a CR without LF. Padding after a whole line changes nothing in the report, while
  // padding inside a line names the 1A as what cut it off, even with another byte between the 1A
  // bytes.
  const std::pair<std::string, std::string> cases[] = {
      {b.substr(0, line8), "the file ends after line 7 of 23"},
      {b.substr(0, line8 + 4), "the file ends inside line 8 (at offset " + at8 + ")"},
      {b.substr(0, line8 - 1),
       "line 7 (at offset " + offset(a.size() + line_starts(b)[6]) + ") ends in CR without LF"},
      {b.substr(0, line8) + std::string(9, '\x1a'), "the file ends after line 7 of 23"},
      {b.substr(0, line8 + 4) + "\x1a",
       "line 8 (at offset " + at8 + ") is cut off by the end-of-file byte 1A"},
      {b.substr(0, line8 + 4) + "\x1a\x1a"
                                "B\x1a",
       "line 8 (at offset " + at8 + ") is cut off by the end-of-file byte 1A"},
      {b.substr(0, line8 - 2) + std::string(3, '\x1a'), "line 7 (at offset " +
                                                            offset(a.size() + line_starts(b)[6]) +
                                                            ") is cut off by the end-of-file byte 1A"},
  };
  for (const auto& [torn, what] : cases) {
    SCOPED_TRACE(what);
    const Recorded read = read_in_every_piece_size(a + torn);
    EXPECT_EQ(read.applications, std::vector{tagged_at("A", 0)}) << read;
    EXPECT_EQ(read.damages, (std::vector<Recorded::Damage>{{a.size(), what}})) << read;
  }
}

TEST(ApplicationReader, ALineLongerThanAnyAnswerCouldMakeIsDamage) {
  std::vector<std::string> answers = tagged_answers("B");
  answers[1] = std::string(ApplicationReader::kLongestLine + 10, 'x');
  const std::string a = tagged_record("A");
  const std::string b = answer_file_record(answers);
  const std::string c = tagged_record("C");
  // Fed a byte at a time the reader would look at the long line again for
  // each byte; larger pieces show the same.
  const Recorded read = read_in_every_piece_size(a + b + c, {0, 4096, 100000});
  // The long line must not cost the application after it: C is still found at its own offset.
  EXPECT_EQ(read.applications, (std::vector{tagged_at("A", 0), tagged_at("C", a.size() + b.size())})) << read;
  EXPECT_EQ(
      read.damages,
      (std::vector<Recorded::Damage>{{a.size(), "line 2 (at offset " + offset(a.size() + line_starts(b)[1]) +
                                                    ") is longer than 65536 bytes"}}))
      << read;
}

// Padding longer than any line after a torn application: the bytes held
// stay bounded, and the torn one is reported once, whatever follows.
TEST(ApplicationReader, PaddingLongerThanALineAfterATornApplicationIsReportedOnce) {
  const std::string a = tagged_record("A");
  const std::string b = tagged_record("B");
  const std::string c = tagged_record("C");
  const std::size_t line8 = line_starts(b)[7];
  const std::string padding(ApplicationReader::kLongestLine + 100, '\x1a');
  // Unlike the cases with short padding, this text gives no offset for the next application, and
  // it is the same whether or not one follows.
  const std::string cut =
      "line 8 (at offset " + offset(a.size() + line8) + ") is cut off by the end-of-file byte 1A";
  // In the third case a line of junk stands between the padding and C. It brings no report of its
  // own, since it still belongs to the damage begun at B.
  const struct {
    std::string torn;
    std::string after;
    std::string what;
  } cases[] = {
      {b.substr(0, line8 + 4), "", cut},
      {b.substr(0, line8 + 4), c, cut},
      {b.substr(0, line8 + 4), "junk\r\n" + c, cut},
      {b.substr(0, line8), "", "the application ends after line 7 of 23"},
      {b.substr(0, line8), c, "the application ends after line 7 of 23"},
  };
  for (const auto& [torn, after, what] : cases) {
    SCOPED_TRACE(what + (after.empty() ? "" : ", then " + std::to_string(after.size()) + " bytes"));
    // Single bytes are left out here, as for the long line above.
    const Recorded read = read_in_every_piece_size(a + torn + padding + after, {0, 4096, 100000});
    std::vector<Recorded::Application> expected{tagged_at("A", 0)};
    // C is the last thing in the input, so its offset is the total length less its own. With the
    // junk line in front, it begins 6 bytes after the padding.
    if (!after.empty())
      expected.push_back(tagged_at("C", a.size() + torn.size() + padding.size() + after.size() - c.size()));
    EXPECT_EQ(read.applications, expected) << read;
    EXPECT_EQ(read.damages, (std::vector<Recorded::Damage>{{a.size(), what}})) << read;
  }
}

}  // namespace
}  // namespace tvg::test
