// A tone output: a thread that runs the tick engine over a note queue and
// sounds its divisor, or keeps its time in silence. The ALSA and the silent
// outputs are in platform/; tests drive the engine themselves.
#pragma once

#include <string_view>

namespace tvg {

class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
  // "alsa" or "silent"; for diagnostics and tests.
  virtual std::string_view kind() const = 0;
};

}  // namespace tvg
