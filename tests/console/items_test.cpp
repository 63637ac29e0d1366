// Numeric and text items, and the match of a whole line against the items
// asked for.
#include "console/items.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "base/errors.hpp"

namespace tvg {
namespace {

// Feeds whole input lines to match_items and compares the result with tables of expected outcomes:
// a value, no match, or a raised RuntimeError with its number. Number lines and text lines each
// have one parameterized test, which asks for a single item of that kind, so anything left over on
// the line counts against the match. The closing tests mix kinds on one line to check the
// splitting at commas and the order in which errors surface. read_number_item is also called
// directly, to check where a number stops.
enum class Outcome { value, no_match, error };

// outcome decides which of the two fields below counts; the helpers leave the other at 0.
struct NumberCase {
  std::string line;
  Outcome outcome;
  float value = 0;  // for Outcome::value
  int error = 0;    // for Outcome::error
};

// GoogleTest finds this by argument-dependent lookup. The quotes make leading and trailing blanks
// visible in a failure.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

NumberCase value(std::string line, float v) { return {std::move(line), Outcome::value, v, 0}; }
NumberCase no_match(std::string line) { return {std::move(line), Outcome::no_match, 0, 0}; }
NumberCase error(std::string line, int n) { return {std::move(line), Outcome::error, 0, n}; }

// One kind in the array means the whole line has to be one item.
constexpr ItemKind kNumber[] = {ItemKind::number};
constexpr ItemKind kText[] = {ItemKind::text};

class NumberLine : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberLine, GivesItsValueErrorOrNoMatch) {
  const NumberCase& c = GetParam();
  try {
    const auto values = match_items(c.line, kNumber);
    switch (c.outcome) {
      case Outcome::value:
        // FAIL returns from the test body, so front() below is not reached on an empty optional.
        if (!values) FAIL() << "no match";
        // Exact comparison on purpose: a decimal has to become the expected float itself, not one
        // close to it.
        EXPECT_EQ(std::get<float>(values->front()), c.value);
        break;
      case Outcome::no_match: EXPECT_FALSE(values.has_value()); break;
      // Getting here means match_items returned instead of throwing, which is wrong whatever it
      // returned.
      case Outcome::error: ADD_FAILURE() << "expected run-time error " << c.error; break;
    }
  } catch (const RuntimeError& e) {
    // An error raised for a value or no_match case lands here too and fails on the outcome.
    EXPECT_EQ(c.outcome, Outcome::error) << "raised " << e.number;
    EXPECT_EQ(e.number, c.error);
  }
}

// An empty or blank line is a match with value 0, not a failed match.
INSTANTIATE_TEST_SUITE_P(MenuAnswers, NumberLine,
                         ::testing::Values(value("1", 1), value("+1", 1), value("1.0", 1), value("1E0", 1),
                                           value("1!", 1), value("&H1", 1), value("0.1E1", 1),
                                           value("  1  ", 1), value("\t1\n", 1), value("", 0),
                                           value("   ", 0), value("2", 2), value("3", 3)));

// Blanks inside a decimal number are skipped, so "1 2 3" is 123. Missing digits count as 0: a bare
// sign or point is 0, and "1E+" is 1. 16777217 is 2^24 + 1, halfway between two floats, and rounds
// to the even one, 16777216. Too small a value becomes 0 without an error, while 1E-40 survives as
// a subnormal.
INSTANTIATE_TEST_SUITE_P(
    Decimal, NumberLine,
    ::testing::Values(value("1 2", 12), value("1 2 3", 123), value("- 5", -5), value("-5", -5),
                      value("1e2", 100), value("1D2", 100), value("1E", 1), value("1E+", 1),
                      value("1e-2", 0.01f), value("5.", 5), value(".5", 0.5f), value("0.25", 0.25f),
                      value("0.0025", 0.0025f), value("-", 0), value("+", 0), value(".", 0), value("E5", 0),
                      value("1 E 2", 100), value("1 !", 1), value("1#", 1),
                      value("0.1", 0.1f),  // rounded from the exact decimal, not summed in float
                      value("16777217", 16777216.0f), value("3.4028235E38", FLT_MAX), value("1E-50", 0),
                      value("1E-40", 1e-40f), value("E99999999", 0) /* an exponent alone */,
                      value("0E99999", 0), value("1E-99999", 0)));

// Leading zeros must not use up the 18 digits: in the 1e-21 case the only nonzero digit comes
// after 21 zeros.
INSTANTIATE_TEST_SUITE_P(SignificantDigits, NumberLine,
                         ::testing::Values(
                             // digits past the 18th only scale the value
                             value("1234567890123456789", 1234567890123456789.0f),
                             value("1000000000000000000000", 1e21f), value("0.000000000000000000001", 1e-21f),
                             value("1.23456789012345678999", 1.23456789012345678f)));

// Up to 16 bits the value is read as a signed 16-bit number: &HFFFF is 65535 - 65536 = -1. Wider
// values are signed 32-bit, so &H10000 stays 65536 and &HFFFFFFFF is -1. A trailing & forces the
// wide reading, hence &HFFFF& is 65535. Without a letter the digits are octal: &17 is 1 * 8 + 7 =
// 15.
INSTANTIATE_TEST_SUITE_P(
    RadixPrefixes, NumberLine,
    ::testing::Values(value("&HFFFF", -1), value("&hffff", -1), value("&HFFFFFFFF", -1),
                      value("&H10000", 65536), value("&HFFFF&", 65535), value("&H8000", -32768),
                      value("&H7FFF%", 32767), value("&HFFFFFFFF%", -1), value("&O17", 15), value("&17", 15),
                      value("&o177777", -1), value("&O777777", 262143), value("&H", 0), value("&O", 0),
                      value("&", 0) /* no prefix: the type letter of nothing */,
                      value("&H80000000&", -2147483648.0f), value(" &H1 ", 1), value("&H1!", 1)));

// With % or & a value out of range raises 13, and so does a point or an exponent, even if the
// value is whole, as in "1.%" and "1E0%". 1E39% gives 13 as well, not the overflow error 6.
INSTANTIATE_TEST_SUITE_P(TypeLetters, NumberLine,
                         ::testing::Values(value("32767%", 32767), value("-32768%", -32768), value("5%", 5),
                                           value("2147483647&", 2147483647.0f),
                                           value("-2147483648&", -2147483648.0f), error("32768%", 13),
                                           error("-32769%", 13), error("1.5%", 13), error("1.%", 13),
                                           error("1E0%", 13), error("2147483648&", 13), error("1.5&", 13),
                                           error("&H10000%", 13), error("1E39%", 13),
                                           error("12345678901234567890%", 13)));

// 3.5E38 is just above the largest float, about 3.4028E38. "1E39x" raises 6 although "1.5x" is
// merely no match: the number is converted before the text after it is looked at. &H100000000
// needs 33 bits.
INSTANTIATE_TEST_SUITE_P(Overflow, NumberLine,
                         ::testing::Values(error("1E39", 6), error("-1E39", 6), error("3.5E38", 6),
                                           error("1E32767", 6), error("1E99999", 6), error("1E39!", 6),
                                           error("1E39#", 6), error("1E39x", 6),
                                           error(std::string(40, '9'), 6), error("&H100000000", 6)));

// Blanks are skipped in decimal numbers only, so "&H1 2" fails where "1 2" is 12. A comma
// separates items, which makes "1,2" two items where one was asked for.
INSTANTIATE_TEST_SUITE_P(NotOneNumber, NumberLine,
                         ::testing::Values(no_match("abc"), no_match("1.5x"), no_match("1-5"),
                                           no_match("1,000"), no_match("1,2"), no_match(","),
                                           no_match("1.2.3"), no_match("--5"), no_match("&H1 2"),
                                           no_match("&O8"), no_match("&HG"), no_match("& H1"),
                                           no_match("1%%"), no_match("1 x"), no_match("\"1\"")));

// end is the offset just past the item. In the first line the digits stand at 2 and 3, the blank
// at 4 and the comma at 5.
TEST(NumberItem, ReportsWhereTheNumberEnds) {
  EXPECT_EQ(read_number_item("  12 , 3", 0).end, 5u);  // blanks after the digits belong to it
  EXPECT_EQ(read_number_item("&H1F 2", 0).end, 4u);    // a blank ends a hexadecimal number
  // The type letter belongs to the number, the x after it does not.
  EXPECT_EQ(read_number_item("7%x", 0).end, 2u);
  // An end equal to the start means that nothing was read as a number.
  EXPECT_EQ(read_number_item("abc", 0).end, 0u);
}

struct TextCase {
  std::string line;
  bool matches;
  std::string text;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class TextLine : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextLine, GivesItsTextOrNoMatch) {
  const TextCase& c = GetParam();
  const auto values = match_items(c.line, kText);
  // Stops the test on a mismatch, so below this line values is empty only where no match was
  // expected.
  ASSERT_EQ(values.has_value(), c.matches);
  if (values) {
    EXPECT_EQ(std::get<std::string>(values->front()), c.text);
  }
}

// Quotes protect commas and outer blanks, and only blanks may follow the closing quote. A missing
// closing quote lets the text run to the end of the line. A quote that is not the first character
// is ordinary text, as in say "hi".
INSTANTIATE_TEST_SUITE_P(
    Texts, TextLine,
    ::testing::Values(TextCase{"  hello  ", true, "hello"}, TextCase{"", true, ""},
                      TextCase{"    ", true, ""}, TextCase{"\"a, b\"", true, "a, b"},
                      TextCase{"  \" padded \"  ", true, " padded "},
                      TextCase{"\"unterminated, still", true, "unterminated, still"},
                      TextCase{"\"\"", true, ""}, TextCase{"Board1, Board2", false, ""},
                      TextCase{",", false, ""}, TextCase{"\"a\"b", false, ""}, TextCase{"\"a\" ,", false, ""},
                      TextCase{"say \"hi\"", true, "say \"hi\""},
                      TextCase{"a\tb \t", true, "a\tb \t"} /* only 20 is trimmed at the end */,
                      TextCase{"\t\nlead", true, "lead"}, TextCase{"x\x1a", true, "x\x1a"}));

// The quoted comma in "a,b" must not split the line, or four items would be found for three kinds.
TEST(MatchItems, SeparatesItemsByCommas) {
  constexpr ItemKind kinds[] = {ItemKind::number, ItemKind::text, ItemKind::number};
  const auto values = match_items(" 1 , \"a,b\" ,3 ", kinds);
  if (!values) FAIL() << "no match";
  EXPECT_EQ(std::get<float>((*values)[0]), 1.0f);
  EXPECT_EQ(std::get<std::string>((*values)[1]), "a,b");
  EXPECT_EQ(std::get<float>((*values)[2]), 3.0f);

  EXPECT_FALSE(match_items("1, a", kinds).has_value());        // too few
  EXPECT_FALSE(match_items("1, a, 3, 4", kinds).has_value());  // too many
  EXPECT_FALSE(match_items("1 a, b, 3", kinds).has_value());   // no comma after the first
  EXPECT_TRUE(match_items("1,,3", kinds).has_value());         // an empty text between
}

// The first item alone would raise 13 and the second 6, so catching 13 shows that the left one is
// converted first.
TEST(MatchItems, ConversionErrorsComeLeftToRight) {
  constexpr ItemKind kinds[] = {ItemKind::number, ItemKind::number};
  try {
    (void)match_items("1.5%, 1E39", kinds);
    FAIL() << "no error raised";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number, 13);
  }
  // A line that stops matching before the bad number raises nothing.
  EXPECT_FALSE(match_items("x, 1E39", kinds).has_value());
}

}  // namespace
}  // namespace tvg
