// A tone generator that sounds one divisor until told another: the PC
// speaker. The clock pacer hands it each change at its tick's start;
// platform/ gives the console's and the input device's forms.
#pragma once

#include <cstdint>

namespace tvg {

class ToneGenerator {
 public:
  virtual ~ToneGenerator() = default;
  // 1,193,180 / divisor Hz from now on; kSilentDivisor for off.
  virtual void sound(std::uint16_t divisor) = 0;
};

}  // namespace tvg
