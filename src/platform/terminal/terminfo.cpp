// An entry is libtinfo's TERMINAL record, made current only for the moment
// of each look-up. setupterm gets no descriptor, so it neither reads a tty's
// modes or size nor writes anything, and reports a missing entry instead of
// exiting. What the program makes of an entry is terminal_profile.cpp's.
#include "platform/terminal/terminfo.hpp"

#include <cstdint>

#include <term.h>  // last: it defines macros named after every capability

namespace tvg {
namespace {

// A capability that is absent, cancelled, or not a string comes back as
// null or as (char*)-1.
bool usable(const char* s) {
  return s != nullptr && reinterpret_cast<std::uintptr_t>(s) != static_cast<std::uintptr_t>(-1);
}

// Makes `terminal` current for a scope and puts the previous one back.
class Current {
 public:
  explicit Current(void* terminal) : previous_(set_curterm(static_cast<TERMINAL*>(terminal))) {}
  ~Current() { set_curterm(previous_); }
  Current(const Current&) = delete;
  Current& operator=(const Current&) = delete;

 private:
  TERMINAL* previous_;
};

}  // namespace

std::optional<TerminfoEntry> TerminfoEntry::read(const std::string& term) {
  if (term.empty()) return std::nullopt;
  TERMINAL* const previous = cur_term;
  int found = 0;
  (void)setupterm(term.c_str(), -1, &found);  // what it found is told by `found`
  TERMINAL* const entry = cur_term;
  set_curterm(previous);
  // found 1: the entry is there, even where setupterm also complains about
  // it (a hard-copy terminal). Otherwise it has freed what it read.
  if (found != 1 || entry == nullptr || entry == previous) return std::nullopt;
  return TerminfoEntry(entry);
}

TerminfoEntry::~TerminfoEntry() {
  if (terminal_ != nullptr) del_curterm(static_cast<TERMINAL*>(terminal_));
}

TerminfoEntry::TerminfoEntry(TerminfoEntry&& other) noexcept : terminal_(other.terminal_) {
  other.terminal_ = nullptr;
}

bool TerminfoEntry::flag(const char* name) const {
  const Current current(terminal_);
  return tigetflag(name) > 0;
}

const char* TerminfoEntry::raw_string(const char* name) const {
  const Current current(terminal_);
  const char* s = tigetstr(name);
  return usable(s) ? s : nullptr;
}

std::optional<std::string> TerminfoEntry::string(const char* name) const {
  const char* s = raw_string(name);
  if (s == nullptr) return std::nullopt;
  return std::string(s);
}

std::optional<std::string> TerminfoEntry::with_numbers(const char* name, int first, int second) const {
  const char* s = raw_string(name);
  if (s == nullptr) return std::nullopt;
  const char* filled = tiparm(s, first, second);
  if (filled == nullptr) return std::nullopt;
  return std::string(filled);
}

std::optional<std::string> TerminfoEntry::with_text(const char* name, const char* text) const {
  const char* s = raw_string(name);
  if (s == nullptr) return std::nullopt;
  if (const char* filled = tiparm(s, text)) return std::string(filled);
  // Newer libtinfo refuses a text parameter for a capability it does not
  // know to take one (Cs), unless asked through tiparm_s, which older ones
  // lack. The only form such a capability takes here is "%p1%s".
  std::string filled(s);
  const std::string::size_type at = filled.find("%p1%s");
  if (at == std::string::npos || filled.find('%', at + 5) != std::string::npos || filled.find('%') != at) {
    return std::nullopt;
  }
  return filled.replace(at, 5, text);
}

}  // namespace tvg
