// The fuzz targets' invariant check: a broken invariant is reported with its
// reason and aborts, so libFuzzer keeps the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, what)                                                                  \
  do {                                                                                               \
    if (!(condition)) {                                                                              \
      (void)std::fprintf(stderr, "invariant broken at %s:%d: %s (%s)\n", __FILE__, __LINE__, (what), \
                         #condition);                                                                \
      std::abort();                                                                                  \
    }                                                                                                \
  } while (false)
