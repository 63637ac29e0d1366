// The two ways the host sets the PC speaker's tone: the Linux console's tone
// ioctl, which takes the divisor itself (exact pitch), and the input layer's
// PC speaker device, which takes a tone in whole Hz as an input event. Both
// are single system calls, safe in a signal handler.
#pragma once

#include <cstdint>

namespace tvg {

enum class SpeakerForm : int { console, input_device };

// 1,193,180 / divisor rounded to whole Hz; 0 (off) for the silent divisor
// and for 0.
std::uint32_t speaker_hz(std::uint16_t divisor) noexcept;

// Sets the tone on `fd` through `form`: 1,193,180 / divisor Hz from now on,
// off for the silent divisor. False when the host refused it.
bool sound_through(SpeakerForm form, int fd, std::uint16_t divisor) noexcept;

}  // namespace tvg
