// The wait for a file lock that another process holds, made so that a
// signal ending the run ends it at once: flock() itself would be restarted
// after the handler (the handlers use SA_RESTART) and never return.
#pragma once

namespace tvg {

class SignalHub;

// Waits until the exclusive flock of the open file `fd` is granted and
// returns 0, or the errno of a failed lock. SIGHUP or SIGTERM ends the
// wait by throwing TerminationSignal, without the lock. The wait uses no
// CPU.
int wait_for_lock(int fd, SignalHub& signals);

}  // namespace tvg
