// Names given to open_for_append: device names and the check that turns a
// file name into its complete path ("C:\DIR\NAME.EXT").
//
// The only drive is C:, whose current directory is the root "C:\" (the host's
// working directory). No host call is needed, so both functions are pure.
#pragma once

#include <string>
#include <string_view>

namespace tvg {

// The longest complete path the name check lets through.
inline constexpr std::size_t kMaxCompletePath = 129;

// A name of five or more characters whose fifth is a colon and whose first
// four, in any case, name a device (KYBD, SCRN, CONS, COM1, COM2, LPT1 to
// LPT3, PIPE).
bool is_device_name(std::string_view name);

// The complete path of a file name: drive, colon, directories, file name,
// letters a-z upper-cased. Raises run-time error 64 for a name that breaks a
// rule and 68 for a relative name on a drive other than C:. Wildcards are
// let through here; see last_component_has_wildcard.
std::string complete_path(std::string_view name);

// Whether the part after the last separator holds '*' or '?'.
bool last_component_has_wildcard(std::string_view path);

}  // namespace tvg
