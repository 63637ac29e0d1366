// The ThreadSanitizer options for a run of the built program that loads the
// sound libraries. libpulse's threads synchronise in ways the sanitizer cannot
// see, and libX11 (which libpulse loads) frees at the exit what an open given
// up by the program, still parked or just finishing inside the library, made:
// reports there are noise. No sleep before the exit either: tests time the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "support/temp_dir.hpp"

namespace tvg::test {

inline std::pair<std::string, std::string> sound_library_tsan_options(const std::filesystem::path& dir) {
  const std::filesystem::path suppressions = dir / "libpulse.tsan";
  // Written beside and renamed into place: a program started before, still
  // reading the file, sees it whole.
  const std::filesystem::path written = dir / "libpulse.tsan.new";
  write_file(written, "race:libpulse\nrace:libX11\n");
  std::filesystem::rename(written, suppressions);
  // NOLINTNEXTLINE(concurrency-mt-unsafe): no program using this sets its own environment
  const char* tsan = std::getenv("TSAN_OPTIONS");
  return {"TSAN_OPTIONS",
          std::string(tsan ? tsan : "") + " suppressions=" + suppressions.string() + " atexit_sleep_ms=0"};
}

}  // namespace tvg::test
