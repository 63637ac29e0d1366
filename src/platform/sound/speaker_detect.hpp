// Finding the PC speaker: whether a terminal is a Linux virtual console
// (whose tone ioctl drives the speaker), and which input device is the
// speaker (it takes EV_SND tones). The console's ioctl gives no sign when the
// machine has no speaker; only the input device shows that one exists.
#pragma once

#include <filesystem>

namespace tvg {

// KDGETMODE or KDGKBTYPE succeeds on `fd`.
bool is_virtual_console(int fd) noexcept;
// `fd` is an input device that takes SND_TONE.
bool takes_tones(int fd) noexcept;

// A new descriptor (close-on-exec) on the controlling terminal, or else on
// standard output, when that is a virtual console; -1 when neither is.
int open_virtual_console();
// The first event device of `folder` (event0, event1, ... in number order)
// that takes tones, opened for writing; -1 when there is none.
int open_pc_speaker(const std::filesystem::path& folder = "/dev/input");

}  // namespace tvg
