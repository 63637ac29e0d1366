// Fuzzes the name check with arbitrary names. Bad file name (64) and Device
// unavailable (68) are answers; a complete path must be one the host mapping
// can trust: short, drive and root first, plain components of 8.3 at most,
// no "." or "..", no forbidden byte, and a fixed point of the check itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/errors.hpp"
#include "files/name_check.hpp"
#include "fuzz_check.hpp"

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The cast matters where char is signed: without it bytes from 0x80 up would be negative, compare
// below 0x20 and count as forbidden.
bool is_forbidden(char c) {
  return static_cast<unsigned char>(c) < 0x20 ||
         std::string_view("\"+,:;<=>[]|").find(c) != std::string_view::npos;
}

// Maps ASCII letters alone, whatever the locale, so bytes from 0x80 up stay as they are.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Takes the text between two separators. An empty component passes, which lets the bare root "C:\"
// through.
void check_component(std::string_view component) {
  FUZZ_CHECK(component != "." && component != "..", "no dot component is left in the path");
  const std::size_t dot = component.find('.');
  // Without a dot the position is npos and the whole component is the name part. "README.TXT"
  // splits into 6 and 3 characters.
  const std::string_view name = component.substr(0, dot);
  FUZZ_CHECK(name.size() <= 8, "a name part of at most 8 characters");
  if (dot != std::string_view::npos) {
    const std::string_view extension = component.substr(dot + 1);
    FUZZ_CHECK(extension.find('.') == std::string_view::npos, "one dot at most in a component");
    FUZZ_CHECK(extension.size() <= 3, "an extension of at most 3 characters");
    FUZZ_CHECK(!name.empty(), "a component does not begin with a dot");
  }
  for (const char c : component) {
    FUZZ_CHECK(!is_forbidden(c), "no forbidden byte in a component");
    FUZZ_CHECK(!(c >= 'a' && c <= 'z'), "letters are upper-cased");
  }
}

void check_path(std::string_view name, const std::string& path) {
  FUZZ_CHECK(path.size() <= tvg::kMaxCompletePath, "a complete path of at most 129 characters");
  FUZZ_CHECK(path.size() >= 3 && path[1] == ':' && is_separator(path[2]), "drive, colon and root first");
  const bool drive_given = name.size() >= 2 && name[1] == ':';
  FUZZ_CHECK(path[0] == (drive_given ? upper(name[0]) : 'C'), "the drive named, or C:");
  const std::string_view rest = drive_given ? name.substr(2) : name;
  // Together with the drive check above, this means a relative name on another drive, such as
  // "D:FOO", must raise an error: no path can start with both D and C.
  if (rest.empty() || !is_separator(rest.front())) {
    FUZZ_CHECK(path.starts_with("C:\\"), "a relative name is in C:'s root");
  } else {
    FUZZ_CHECK(path[2] == rest.front(), "the root separator as typed");
  }

  std::size_t start = 3;
  // The index runs one past the last character so that the end closes the last component. In
  // "C:\AB\C.D" the separator at 5 yields "AB" and the end at 9 yields "C.D".
  for (std::size_t i = 3; i <= path.size(); ++i) {
    if (i == path.size() || is_separator(path[i])) {
      check_component(std::string_view(path).substr(start, i - start));
      start = i + 1;
    }
  }

  // Caught here because the caller's handler would accept a 64 or 68 from this second pass as an
  // ordinary answer.
  try {
    FUZZ_CHECK(tvg::complete_path(path) == path, "a complete path checks as itself");
  } catch (const tvg::RuntimeError&) {
    FUZZ_CHECK(false, "a complete path passes the check again");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);

  // Called outside the try below, so an error raised here is not taken for an answer.
  const bool device = tvg::is_device_name(name);
  FUZZ_CHECK(!device || (name.size() >= 5 && name[4] == ':'), "a device name has its colon fifth");
  (void)tvg::last_component_has_wildcard(name);

  try {
    check_path(name, tvg::complete_path(name));
  } catch (const tvg::RuntimeError& e) {
    FUZZ_CHECK(e.number == 64 || e.number == 68, "name errors are 64 and 68");
  }
  return 0;
}
