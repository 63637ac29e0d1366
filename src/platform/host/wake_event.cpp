// One non-blocking eventfd, whose counter only says whether anything came,
// not how much; one timerfd set to absolute times, which, unlike a poll
// timeout, the kernel fires without slack. The waits that poll them are in
// signals (the main flow's tune waits), clock (the tone threads' sleeps)
// and call_watch (the watch over a device's calls).
#include "platform/host/wake_event.hpp"

#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>

namespace tvg {

WakeEvent::WakeEvent() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

WakeEvent::~WakeEvent() { close(fd_); }

// NOLINTBEGIN(readability-make-member-function-const): they change the descriptor's counter
void WakeEvent::notify() noexcept {
  const std::uint64_t one = 1;
  // Fails only when the counter is at its limit, which is readable already.
  [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

void WakeEvent::drain() noexcept {
  std::uint64_t count = 0;
  // One read resets the counter; EAGAIN when nothing came.
  [[maybe_unused]] const ssize_t n = ::read(fd_, &count, sizeof count);
}
// NOLINTEND(readability-make-member-function-const)

WakeTimer::WakeTimer() : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "timerfd_create");
}

WakeTimer::~WakeTimer() { close(fd_); }

std::uint64_t monotonic_now_ns() noexcept {
  timespec now{};
  (void)clock_gettime(CLOCK_MONOTONIC, &now);  // cannot fail for this clock
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000U + static_cast<std::uint64_t>(now.tv_nsec);
}

// NOLINTNEXTLINE(readability-make-member-function-const): it sets the descriptor's timer
void WakeTimer::arm_at(std::uint64_t deadline_ns) noexcept {
  itimerspec at{};
  at.it_value.tv_sec = static_cast<time_t>(deadline_ns / 1'000'000'000U);
  at.it_value.tv_nsec = static_cast<long>(deadline_ns % 1'000'000'000U);
  // A zero time would disarm it: the earliest time there is fires at once.
  if (deadline_ns == 0) at.it_value.tv_nsec = 1;
  // Fails only for a time out of range, which no tune reaches.
  (void)timerfd_settime(fd_, TFD_TIMER_ABSTIME, &at, nullptr);
}

// NOLINTNEXTLINE(readability-make-member-function-const): it reads the descriptor's expiries
void WakeTimer::clear() noexcept {
  std::uint64_t expiries = 0;
  // EAGAIN when none has passed.
  [[maybe_unused]] const ssize_t n = ::read(fd_, &expiries, sizeof expiries);
}

}  // namespace tvg
