// What the fatal signals' handler needs to put back a file that a burst of
// writes is changing, kept where the handler can read it safely. The file
// system (posix_file_system.cpp) arms it before a burst's first write and
// disarms it at the commit; the handler (signals.cpp) applies it, on the
// main thread, which makes the writes (a worker's fault is handed to it), so
// an undo never races the writes it undoes.
#pragma once

#include "files/file_system.hpp"

namespace tvg::crash_undo {

// Arms the undo of the file open on `fd`, or moves its reach when it is
// armed already for the same burst. False when every slot is taken: that
// burst then has no crash undo.
bool arm(int fd, const CrashUndo& undo);
void disarm(int fd);

// For the fatal signals' handler, with async-signal-safe calls only: puts
// back every armed file as its undo says, syncs it, and disarms it.
void apply_from_handler() noexcept;

}  // namespace tvg::crash_undo
