// What a signal handler needs to give the terminal back and take it again,
// prepared by the terminal before any handler can want it: the descriptors,
// the termios found at start and the raw ones, the restore bytes and the
// start bytes. The handlers' functions here use async-signal-safe calls only.
#pragma once

#include <termios.h>
#include <string_view>

namespace tvg::terminal_restore {

// Records the terminal (replacing any earlier record). `termios_fd` is where
// the attributes are set, `output_fd` where the bytes go: `bytes` when the
// terminal is given back, `start` when it is taken again.
void arm(int termios_fd, int output_fd, const termios& found, const termios& raw, std::string_view bytes,
         std::string_view start);
// Replaces the restore bytes and the start bytes (the cursor shape or
// colour became known, the shell's line moved). They are written to a
// second copy with signals blocked, then published, so a handler sees the
// old pair or the new one, whole.
void set_bytes(std::string_view bytes, std::string_view start);
// Forgets the record: the terminal has been given back for good.
void disarm();

// For handlers. give_back: the bytes, then the attributes found at start
// (`flush` drops type-ahead: TCSAFLUSH, else TCSADRAIN). take_back: the raw
// attributes again, then the start bytes (keypad transmit, cursor colour
// where it was set).
// Both do nothing when nothing is armed.
void give_back_from_handler(bool flush) noexcept;
void take_back_from_handler() noexcept;

}  // namespace tvg::terminal_restore
