// The speaker as the signal handlers see it: its descriptor, its form and
// the tone last set, in lock-free atomics. The tone thread sets tones
// through it, so that a handler can silence the speaker at once: before a
// fatal signal's default action, and while the program is stopped (SIGTSTP),
// after which SIGCONT sounds the tone under way again.
#pragma once

#include <cstdint>

#include "platform/host/speaker_forms.hpp"

namespace tvg::speaker_record {

// The speaker on `fd` (left open by this record) is the one in use; it is
// taken to be silent.
void arm(int fd, SpeakerForm form) noexcept;
// Forgets it: afterwards no handler touches the descriptor, which the
// caller may then close.
void disarm() noexcept;

// From the tone thread: the tone from now on, kSilentDivisor for off. While
// a handler holds the speaker silent, only remembered.
void sound(std::uint16_t divisor) noexcept;

// For handlers, async-signal-safe. silence: off now, and held off until
// resume, which sounds the tone last set again. resume does nothing unless
// a silence came before it.
void silence_from_handler() noexcept;
void resume_from_handler() noexcept;

}  // namespace tvg::speaker_record
