// The end of a run that waited too long for a key (--idle-timeout): the key
// sources throw it from a wait, and the program's top ends the run as a
// hang-up does, with a status of its own.
#pragma once

namespace tvg {

struct IdleTimeout {};

// As timeout(1) reports a command it ended for taking too long.
inline constexpr int kIdleTimeoutStatus = 124;

}  // namespace tvg
