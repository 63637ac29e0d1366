// One terminal type's entry in the terminfo database, the description
// terminal programs read, through libtinfo: no curses screen is set up and
// no terminal is touched.
#pragma once

#include <optional>
#include <string>

namespace tvg {

class TerminfoEntry {
 public:
  // nullopt when the database has no entry for `term` (or no database is
  // there): nothing is printed and the program goes on.
  static std::optional<TerminfoEntry> read(const std::string& term);

  ~TerminfoEntry();
  TerminfoEntry(TerminfoEntry&& other) noexcept;
  TerminfoEntry& operator=(TerminfoEntry&&) = delete;
  TerminfoEntry(const TerminfoEntry&) = delete;
  TerminfoEntry& operator=(const TerminfoEntry&) = delete;

  // A boolean capability (bce, am, ...).
  bool flag(const char* name) const;
  // A string capability, standard or extended (Ss, Cs, ...); nullopt when
  // the entry has none or cancels it.
  std::optional<std::string> string(const char* name) const;
  // A string capability with its parameters put in (tiparm).
  std::optional<std::string> with_numbers(const char* name, int first, int second = 0) const;
  std::optional<std::string> with_text(const char* name, const char* text) const;

 private:
  explicit TerminfoEntry(void* terminal) : terminal_(terminal) {}
  const char* raw_string(const char* name) const;

  void* terminal_;  // libtinfo's TERMINAL, kept opaque: term.h's macros stay in the .cpp
};

}  // namespace tvg
