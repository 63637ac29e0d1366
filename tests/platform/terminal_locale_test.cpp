// The terminal's encoding in real locales: Latin-1 and KOI8-R locales made
// with localedef into a temporary LOCPATH (skipped where localedef or the
// locale's sources are missing), and LANG=C. The tables, and the renderer,
// the dumb screen and the key decoder with them.
#include "platform/terminal/locale_codeset.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "console/console_screen.hpp"
#include "console/dumb_terminal_screen.hpp"
#include "console/fakes.hpp"
#include "console/key_decoder.hpp"
#include "platform/pty_support.hpp"
#include "platform/terminal/terminal.hpp"

extern char** environ;

namespace tvg {
namespace {

namespace fs = std::filesystem;

bool run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool localedef_found() {
  const char* path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe): the test's one thread
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t from = 0; from <= dirs.size();) {
    const std::size_t to = std::min(dirs.find(':', from), dirs.size());
    if (access((dirs.substr(from, to - from) + "/localedef").c_str(), X_OK) == 0) return true;
    from = to + 1;
  }
  return false;
}

// A locale compiled into a directory of the test's own, made the LC_CTYPE
// locale of this process for the test's length (LOCPATH and LC_ALL), as a
// user's environment would give it.
class MadeLocale : public ::testing::Test {
 protected:
  void make(const std::string& source, const std::string& charmap) {
    if (!localedef_found()) GTEST_SKIP() << "localedef is not installed (scripts/install-deps test: locales)";
    const fs::path i18n = "/usr/share/i18n";
    if (!fs::exists(i18n / "locales" / source) ||
        (!fs::exists(i18n / "charmaps" / (charmap + ".gz")) && !fs::exists(i18n / "charmaps" / charmap))) {
      GTEST_SKIP() << "the sources of " << source << "." << charmap << " are not installed";
    }
    std::string dir = (fs::temp_directory_path() / "tvg-locale-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    dir_ = dir;
    const std::string name = source + "." + charmap;
    ASSERT_TRUE(run({"localedef", "-c", "-i", source, "-f", charmap, (dir_ / name).string()}))
        << "localedef failed for " << name;
    use(name);
  }

  void use(const std::string& name) {
    // NOLINTBEGIN(concurrency-mt-unsafe): the test's one thread
    if (!dir_.empty()) setenv("LOCPATH", dir_.c_str(), 1);
    setenv("LC_ALL", name.c_str(), 1);
    // NOLINTEND(concurrency-mt-unsafe)
    codeset_ = terminal_setup_from_environment(-1, -1).codeset;
  }

  void TearDown() override {
    // NOLINTBEGIN(concurrency-mt-unsafe): the test's one thread
    unsetenv("LC_ALL");
    unsetenv("LOCPATH");
    (void)std::setlocale(LC_CTYPE, "C");
    // NOLINTEND(concurrency-mt-unsafe)
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  fs::path dir_;
  std::string codeset_;
};

struct GlyphRow {
  std::uint8_t cp437;
  std::string shown;  // in the codeset
};

// The glyphs `rows` name, each as the codeset shows it.
void expect_glyphs(const TerminalEncoding& encoding, std::span<const GlyphRow> rows) {
  for (const GlyphRow& row : rows) EXPECT_EQ(encoding.glyphs()[row.cp437], row.shown) << int(row.cp437);
}

// Every glyph is one printable character of the codeset: decoded, exactly
// one code point, no control of either range.
void expect_one_cell_each(const TerminalEncoding& encoding, const std::string& codeset) {
  for (int b = 0; b < 256; ++b) {
    const std::string& bytes = encoding.glyphs()[static_cast<std::size_t>(b)];
    ASSERT_EQ(bytes.size(), 1u) << "byte " << b << " (a single-byte codeset)";
    const auto shown = static_cast<unsigned char>(bytes[0]);
    EXPECT_TRUE(shown >= 0x20 && shown != 0x7F && shown != 0x9B) << "byte " << b << " as " << int(shown);
    if (codeset == "ISO-8859-1") {
      EXPECT_FALSE(shown >= 0x80 && shown <= 0x9F) << "C1 control for byte " << b;
    }
  }
}

// A screenful of glyphs rendered, and written by the dumb screen: only the
// table's bytes reach the terminal, so a Latin-1 terminal sees no UTF-8.
std::string rendered_row(const TerminalEncoding& encoding, std::string_view cp437_text) {
  testing::RecordingTerminal terminal;
  testing::FakeMusic music;
  ScreenOptions options;
  options.render.encoding = encoding;
  options.render.terminal.erase_fills_background = false;
  ConsoleScreen screen(options, &terminal, music);
  screen.clear_screen();
  terminal.writes.clear();
  screen.print_text(cp437_text);
  return terminal.all();
}

std::string dumb_row(const TerminalEncoding& encoding, std::string_view cp437_text) {
  testing::RecordingTerminal terminal;
  testing::FakeMusic music;
  DumbTerminalScreen screen(terminal, music, encoding, 80);
  screen.print_line(cp437_text);
  return terminal.all();
}

// The key decoder as the terminal sets it up for its locale.
std::vector<Key> typed_on_terminal(const std::string& codeset, std::string_view bytes) {
  testing::Pty pty;
  PosixTerminal terminal({pty.slave, pty.slave, "xterm-256color", codeset});
  KeyDecoderOptions options = terminal.key_decoder_options();
  options.expect_cursor_colour = options.expect_cursor_style = false;
  KeyDecoder decoder(options);
  decoder.feed(bytes);
  std::vector<Key> keys;
  while (std::optional<Key> key = decoder.take_key()) keys.push_back(*key);
  terminal.restore();
  return keys;
}

const Key kRefused{Key::Kind::refused};

// é ╔ ═ ╗ ☺ ß « ° █ and the no-break space.
constexpr std::string_view kSample = "\x82\xc9\xcd\xbb\x01\xe1\xae\xf8\xdb\xff";
constexpr std::string_view kSampleInUtf8 = "é╔═╗☺ß«°█\u00a0";

TEST_F(MadeLocale, Latin1GetsItsOwnLettersAndAsciiStandIns) {
  make("en_US", "ISO-8859-1");
  ASSERT_EQ(codeset_, "ISO-8859-1");
  const TerminalEncoding encoding = encoding_for_codeset(codeset_);
  const GlyphRow rows[] = {
      {0x82, "\xe9"}, {0xAE, "\xab"}, {0xF8, "\xb0"}, {0xE1, "\xdf"}, {0xE6, "\xb5"},
      {0xFF, "\xa0"}, {0xC9, "+"},    {0xCD, "-"},    {0xBA, "|"},    {0xDB, "#"},
      {0xB0, "#"},    {0x01, "?"},    {'A', "A"},     {0x00, " "},
  };
  expect_glyphs(encoding, rows);
  expect_one_cell_each(encoding, codeset_);

  EXPECT_EQ(rendered_row(encoding, kSample), "\xe9+-+?\xdf\xab\xb0#\xa0");
  EXPECT_EQ(dumb_row(encoding, kSample), "\xe9+-+?\xdf\xab\xb0#\xa0\r\n");

  // ë is CP437 89; Ã has no CP437 byte: refused, so the editor beeps.
  EXPECT_EQ(typed_on_terminal(codeset_, "\xeb\xc3\xa0z"),
            (std::vector<Key>{Key::of_byte(0x89), kRefused, Key::of_byte(0xFF), Key::of_byte('z')}));
}

TEST_F(MadeLocale, Koi8rGetsItsBoxLinesAndTransliteratedLetters) {
  make("ru_RU", "KOI8-R");
  ASSERT_EQ(codeset_, "KOI8-R");
  const TerminalEncoding encoding = encoding_for_codeset(codeset_);
  const GlyphRow rows[] = {
      {0xC9, "\xa5"}, {0xC4, "\x80"}, {0xB3, "\x81"},
      {0xDB, "\x8d"}, {0xF8, "\x9c"}, {0x82, "e"},  // transliterated
      {0xE1, "?"},                                  // "ss" would take two cells
      {0xF5, "?"},                                  // 9B would be a CSI on the Linux console
  };
  expect_glyphs(encoding, rows);
  expect_one_cell_each(encoding, codeset_);
  EXPECT_EQ(dumb_row(encoding, "\xc9\xcd\xbb"), "\xa5\xa0\xa8\r\n");

  // A typed Cyrillic letter has no CP437 byte; a box line has.
  EXPECT_EQ(typed_on_terminal(codeset_, "\xc1\x80"), (std::vector<Key>{kRefused, Key::of_byte(0xC4)}));
}

// The C locale's ASCII keeps UTF-8: most terminals reached without a LANG are.
TEST_F(MadeLocale, TheCLocaleKeepsUtf8) {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the test's one thread
  setenv("LANG", "C", 1);
  use("C");
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the test's one thread
  unsetenv("LANG");
  EXPECT_EQ(codeset_, "ANSI_X3.4-1968");
  const TerminalEncoding encoding = encoding_for_codeset(codeset_);
  EXPECT_EQ(rendered_row(encoding, kSample), kSampleInUtf8);
  EXPECT_EQ(dumb_row(encoding, kSample), std::string(kSampleInUtf8) + "\r\n");
  EXPECT_EQ(typed_on_terminal(codeset_, "\xc3\xa9"), (std::vector<Key>{Key::of_byte(0x82)}));
}

std::vector<Key> typed_in(const TerminalEncoding& encoding, std::string_view bytes) {
  KeyDecoder decoder({.encoding = encoding});
  decoder.feed(bytes);
  std::vector<Key> keys;
  while (std::optional<Key> key = decoder.take_key()) keys.push_back(*key);
  return keys;
}

TEST(LocaleCodeset, NamesOfUtf8AndCp437AndACodesetIconvDoesNotKnow) {
  const struct {
    const char* codeset;
    std::string_view shown;  // kSample rendered
    std::vector<Key> typed;  // for é in UTF-8, C3 A9
  } cases[] = {
      {"utf-8", kSampleInUtf8, {Key::of_byte(0x82)}},
      {"", kSampleInUtf8, {Key::of_byte(0x82)}},
      {"US-ASCII", kSampleInUtf8, {Key::of_byte(0x82)}},
      {"IBM437", "\x82\xc9\xcd\xbb?\xe1\xae\xf8\xdb\xff", {Key::of_byte(0xC3), Key::of_byte(0xA9)}},
      {"cp437", "\x82\xc9\xcd\xbb?\xe1\xae\xf8\xdb\xff", {Key::of_byte(0xC3), Key::of_byte(0xA9)}},
      {"TVG-NO-SUCH-CODESET", "?+-+????# ", {kRefused, kRefused}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codeset);
    const TerminalEncoding encoding = encoding_for_codeset(c.codeset);
    EXPECT_EQ(rendered_row(encoding, kSample), c.shown);
    EXPECT_EQ(typed_in(encoding, "\xc3\xa9"), c.typed);
  }
  const TerminalEncoding unknown = encoding_for_codeset("TVG-NO-SUCH-CODESET");
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(unknown.glyphs()[static_cast<std::size_t>(b)],
              std::string(1, ascii_stand_in(static_cast<std::uint8_t>(b))));
  }
}

}  // namespace
}  // namespace tvg
