// The encoding's tables through glibc's iconv: each CP437 glyph from UTF-32
// into the codeset (//TRANSLIT), kept only as one printable character, else
// its ASCII stand-in; each byte 80..FF back to its character and CP437 byte.
// The console sees only the encoding value (terminal_encoding.hpp).
#include "platform/terminal/locale_codeset.hpp"

#include <iconv.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <string>

#include "base/upper_case.hpp"
#include "console/cp437.hpp"

namespace tvg {
namespace {

bool any_name(std::string_view codeset, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(),
                     [codeset](std::string_view name) { return same_ignoring_case(codeset, name); });
}

// One iconv conversion descriptor for the scope.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  // iconv_open's failure is the descriptor -1.
  bool ok() const { return reinterpret_cast<std::intptr_t>(cd_) != -1; }

  // The whole input converted, or nothing (invalid, incomplete or, with
  // //TRANSLIT, not even transliterated); `incomplete` tells the second.
  std::optional<std::string> convert(std::string_view in, bool* incomplete = nullptr) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // the initial state
    std::string input(in);
    char* in_at = input.data();
    std::size_t in_left = input.size();
    std::array<char, 64> buffer{};
    char* out_at = buffer.data();
    std::size_t out_left = buffer.size();
    const std::size_t done = iconv(cd_, &in_at, &in_left, &out_at, &out_left);
    if (incomplete != nullptr) *incomplete = done == static_cast<std::size_t>(-1) && errno == EINVAL;
    if (done == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
    if (iconv(cd_, nullptr, nullptr, &out_at, &out_left) == static_cast<std::size_t>(-1)) return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(out_at - buffer.data()));
  }

 private:
  iconv_t cd_;
};

std::string utf32(char32_t code_point) {
  std::string bytes(4, '\0');
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>((code_point >> (8 * i)) & 0xFF);
  return bytes;
}

// The code points of UTF-32LE bytes.
std::u32string code_points(const std::string& bytes) {
  std::u32string out;
  for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
    char32_t c = 0;
    for (std::size_t k = 0; k < 4; ++k)
      c |= static_cast<char32_t>(static_cast<unsigned char>(bytes[i + k])) << (8 * k);
    out.push_back(c);
  }
  return out;
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The glyph's bytes in the codeset when they show as one printable
// character: transliteration may give several (":)" for the smiley) or the
// codeset's '?' for none. A lone 9B would start a control sequence on the
// Linux console.
std::optional<std::string> glyph_in_codeset(Converter& to_codeset, Converter& back, char32_t glyph) {
  std::optional<std::string> bytes = to_codeset.convert(utf32(glyph));
  if (!bytes || bytes->empty() || *bytes == "\x9b") return std::nullopt;
  const std::optional<std::string> decoded = back.convert(*bytes);
  if (!decoded) return std::nullopt;
  const std::u32string shown = code_points(*decoded);
  if (shown.size() != 1 || is_control(shown[0]) || (shown[0] == U'?' && glyph != U'?')) return std::nullopt;
  for (const char b : *bytes) {
    const auto byte = static_cast<unsigned char>(b);
    if (byte < 0x20 || byte == 0x7F) return std::nullopt;
  }
  return bytes;
}

// Single-byte when every byte 80..FF is a character alone or no character;
// a byte that starts a longer one makes the codeset multibyte: no table.
std::optional<TypedBytes> typed_bytes(Converter& from_codeset) {
  TypedBytes table{};
  for (int b = 0x80; b <= 0xFF; ++b) {
    bool incomplete = false;
    const std::optional<std::string> decoded =
        from_codeset.convert(std::string(1, static_cast<char>(b)), &incomplete);
    if (incomplete) return std::nullopt;
    if (!decoded) continue;
    const std::u32string characters = code_points(*decoded);
    if (characters.size() == 1) table[static_cast<std::size_t>(b)] = cp437::from_unicode(characters[0]);
  }
  return table;
}

// Every glyph as the ASCII stand-in: a codeset iconv does not know.
GlyphTable stand_ins() {
  GlyphTable table;
  for (int b = 0; b < 256; ++b)
    table[static_cast<std::size_t>(b)] = std::string(1, ascii_stand_in(static_cast<std::uint8_t>(b)));
  return table;
}

}  // namespace

TerminalEncoding encoding_for_codeset(std::string_view codeset) {
  if (codeset.empty() || any_name(codeset, {"UTF-8", "UTF8", "ANSI_X3.4-1968", "ASCII", "US-ASCII"})) {
    return TerminalEncoding::utf8();
  }
  if (any_name(codeset, {"CP437", "IBM437", "IBM-437", "437"})) return TerminalEncoding::cp437();
  const std::string name(codeset);
  Converter to_codeset(name + "//TRANSLIT", "UTF-32LE");
  Converter back("UTF-32LE", name);
  if (!to_codeset.ok() || !back.ok()) {
    return TerminalEncoding::codeset(stand_ins(), {});  // every cell still one cell; nothing typed is taken
  }
  GlyphTable glyphs;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    std::optional<std::string> bytes = glyph_in_codeset(to_codeset, back, cp437::to_unicode(byte));
    glyphs[byte] = bytes ? std::move(*bytes) : std::string(1, ascii_stand_in(byte));
  }
  return TerminalEncoding::codeset(std::move(glyphs), typed_bytes(back).value_or(TypedBytes{}));
}

}  // namespace tvg
