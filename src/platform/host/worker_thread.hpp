// The one way the program starts a thread of its own: the thread begins with
// every asynchronous signal blocked, so that a signal sent to the process is
// always handled by the main thread (signals.hpp). Threads that libraries
// start from such a thread inherit the mask.
#pragma once

#include <csignal>
#include <functional>
#include <thread>

namespace tvg {

// Every signal but the faults a thread makes itself (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGTRAP, SIGSYS) and SIGABRT, which stay with the thread
// that makes them: blocked, they would end the process without a handler.
// (abort() unblocks SIGABRT before raising it only in older C libraries.)
// Sent from outside, SIGABRT may reach a worker, whose handler hands it on
// to the main thread.
sigset_t asynchronous_signals();

// Starts `body` on a new thread with asynchronous_signals() blocked; the
// caller's own mask is as before. Throws what std::thread throws.
std::thread start_worker_thread(std::function<void()> body);

// Where a worker that has been given up (call_watch) ends up: it touches
// nothing again and waits for the end of the process. Its asynchronous
// signals are blocked, so nothing wakes it for good.
[[noreturn]] void stay_behind() noexcept;

}  // namespace tvg
