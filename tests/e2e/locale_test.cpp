// The program on terminals of single-byte locales, made with localedef
// into a directory of the test's own (LOCPATH): the screen comes out in the
// locale's bytes or the ASCII stand-ins, never UTF-8, and typed characters
// are read in the locale's code set: one with a CP437 form lands in
// TVG.APP as that byte, one without beeps. Skipped where localedef or the
// locale's sources are missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/tvg_e2e.hpp"

namespace tvg::test {
namespace {

namespace fs = std::filesystem;

bool localedef_found() {
  const char* path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe): read before any thread
  const std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t from = 0; from <= dirs.size();) {
    const std::size_t to = std::min(dirs.find(':', from), dirs.size());
    if (access((dirs.substr(from, to - from) + "/localedef").c_str(), X_OK) == 0) return true;
    from = to + 1;
  }
  return false;
}

struct LocaleCase {
  const char* name;
  const char* source;   // in /usr/share/i18n/locales
  const char* charmap;  // in /usr/share/i18n/charmaps
  std::string box_row;  // the menu's "╔═...═╗" in the locale's bytes
  std::string typed;    // a character the first answer gets
  std::string stored;   // as TVG.APP holds it (CP437)
  std::string refused;  // a character with no CP437 form
  friend void PrintTo(const LocaleCase& c, std::ostream* out) { *out << c.name; }
};

class Locale : public TvgTest, public ::testing::WithParamInterface<LocaleCase> {
 protected:
  // The program's launch in the case's locale, compiled first, as
  // `launch_`; the test is skipped where the locale cannot be made here.
  void make_locale(const LocaleCase& c) {
    if (!localedef_found()) GTEST_SKIP() << "localedef is not installed (scripts/install-deps test: locales)";
    const fs::path i18n = "/usr/share/i18n";
    if (!fs::exists(i18n / "locales" / c.source) ||
        (!fs::exists(i18n / "charmaps" / (std::string(c.charmap) + ".gz")) &&
         !fs::exists(i18n / "charmaps" / c.charmap))) {
      GTEST_SKIP() << "the sources of " << c.source << "." << c.charmap << " are not installed";
    }
    const std::string locale = std::string(c.source) + "." + c.charmap;
    const fs::path locales = dir_ / "locales";
    fs::create_directory(locales);
    StreamOptions made;
    made.program.argv = {"localedef", "-c", "-i", c.source, "-f", c.charmap, (locales / locale).string()};
    ASSERT_EQ(run_stream(made).status, ExitStatus::code(0)) << "localedef failed for " << locale;

    launch_ = program();
    launch_.env.emplace_back("LOCPATH", locales.string());
    launch_.env.emplace_back("LANG", locale);
  }

  ProgramLaunch launch_;
};

TEST_P(Locale, ScreenInTheLocalesBytesAndTypedCharactersReadInThem) {
  const LocaleCase& c = GetParam();
  make_locale(c);
  if (IsSkipped() || HasFatalFailure()) return;
  auto s = start(launch_);
  ASSERT_TRUE(wait_for_menu(*s));
  const std::string menu = s->raw_output();
  EXPECT_NE(menu.find(c.box_row), std::string::npos) << testing::PrintToString(menu);
  EXPECT_EQ(menu.find("\xe2\x95"), std::string::npos) << "no UTF-8 box line";

  ASSERT_TRUE(answer(*s, "2", kIntroPrompt));
  ASSERT_TRUE(answer(*s, "", kQuestions[0].prompt));
  const int bells = s->bells();
  s->send("Z" + c.typed + c.refused);
  ASSERT_TRUE(s->wait_for([&] { return s->bells() == bells + 1; }, "the refused character's beep"));
  std::vector<std::string> answers(19, "N");
  answers[0] = "Z" + c.stored;
  // The emulator reads UTF-8: the echo of a byte such as EB takes the
  // bytes after it, so the next prompt is looked for in the output.
  const std::size_t before = s->raw_output().size();
  s->send(key::enter);
  ASSERT_TRUE(s->wait_for(
      [&] { return s->raw_output().find(kQuestions[1].prompt + "? ", before) != std::string::npos; },
      "the second question"));
  for (std::size_t field = 1; field + 1 < kQuestions.size(); ++field)
    ASSERT_TRUE(answer(*s, "N", kQuestions[field + 1].prompt)) << "question " << field + 1;
  ASSERT_TRUE(answer(*s, "N", kClosingPrompt));
  EXPECT_TRUE(same_bytes(answer_file_record(answers), read_file(answer_file()).value_or("<no file>")));
  s->send(key::enter);
  EXPECT_EQ(s->wait_for_exit(), ExitStatus::code(0)) << s->dump();
  const std::string all = s->raw_output();
  if (std::string(c.charmap) == "ISO-8859-1") {
    EXPECT_TRUE(std::none_of(all.begin(), all.end(), [](char b) {
      return static_cast<unsigned char>(b) >= 0x80 && static_cast<unsigned char>(b) <= 0x9F;
    })) << "no C1 byte reaches a Latin-1 terminal";
  }
}

// A terminal that cannot place its cursor gets its text in the locale's bytes too.
TEST_P(Locale, DumbTerminalTextInTheLocalesBytes) {
  const LocaleCase& c = GetParam();
  make_locale(c);
  if (IsSkipped() || HasFatalFailure()) return;
  launch_.env.emplace_back("TERM", "dumb");
  auto s = start(launch_);
  const std::string prompt = kMenuPrompt + "? ";
  ASSERT_TRUE(s->wait_for([&] { return s->raw_output().ends_with(prompt); }, "the menu's prompt"));
  const std::string menu = s->raw_output();
  EXPECT_NE(menu.find(c.box_row), std::string::npos) << testing::PrintToString(menu);
  EXPECT_EQ(menu.find("\xe2\x95"), std::string::npos) << "no UTF-8 box line";
  s->send("3\r");
  EXPECT_EQ(s->wait_for_exit(), ExitStatus::code(0)) << s->dump();
}

INSTANTIATE_TEST_SUITE_P(SingleByte, Locale,
                         ::testing::Values(
                             // ë is CP437 89; Ã has none. The box lines have no Latin-1 form.
                             LocaleCase{"Latin1", "en_US", "ISO-8859-1", "+" + std::string(20, '-') + "+",
                                        "\xeb", "\x89", "\xc3"},
                             // KOI8-R has the double box lines; ─ is CP437 C4; Cyrillic а has none.
                             LocaleCase{"Koi8r", "ru_RU", "KOI8-R", "\xa5" + std::string(20, '\xa0') + "\xa8",
                                        "\x80", "\xc4", "\xc1"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace tvg::test
