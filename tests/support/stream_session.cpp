// The pipes of one stream session and a poll over its output and its exit
// notifier; standard error goes to /dev/null. stream_run.cpp is the
// one-shot form: all input at once, then everything until the end.
#include "support/stream_session.hpp"
#include "support/errno_failure.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <system_error>

namespace tvg::test {

namespace {

using Clock = std::chrono::steady_clock;

int milliseconds_left(Clock::time_point until) {
  const auto left = std::chrono::duration_cast<Duration>(until - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

StreamSession::StreamSession(const ProgramLaunch& program) {
  reserve_standard_descriptors();
  (void)std::signal(SIGPIPE, SIG_IGN);  // a program that has gone makes a write fail, not kill us
  int in[2];
  int out[2];
  if (pipe2(in, O_CLOEXEC) < 0 || pipe2(out, O_CLOEXEC) < 0) fail_with_errno("pipe2");
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ChildSetup setup;
  setup.stdin_fd = in[0];
  setup.stdout_fd = out[1];
  setup.stderr_fd = null;
  pid_ = start_child(program, setup);
  close(in[0]);
  close(out[1]);
  close(null);
  in_ = in[1];
  out_fd_ = out[0];
  exit_fd_ = open_exit_notifier(pid_);
}

StreamSession::~StreamSession() {
  if (!status_.ended()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {in_, out_fd_, exit_fd_})
    if (fd >= 0) close(fd);
}

// NOLINTNEXTLINE(readability-make-member-function-const): it writes to the program
void StreamSession::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(in_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail_with_errno("write to the program");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void StreamSession::close_input() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

void StreamSession::pump(int timeout_ms) {
  pollfd fds[2];
  nfds_t n = 0;
  if (out_fd_ >= 0) fds[n++] = {out_fd_, POLLIN, 0};
  const bool watch_exit = !status_.ended() && exit_fd_ >= 0;
  if (watch_exit) fds[n++] = {exit_fd_, POLLIN, 0};
  // Without a pidfd the end is looked for every few milliseconds.
  if (!status_.ended() && exit_fd_ < 0 && timeout_ms > 10) timeout_ms = 10;
  if (poll(fds, n, timeout_ms) < 0 && errno != EINTR) fail_with_errno("poll");
  if (out_fd_ >= 0 && fds[0].revents) {
    char buffer[8192];
    const ssize_t got = read(out_fd_, buffer, sizeof buffer);
    if (got > 0) {
      out_.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      close(out_fd_);
      out_fd_ = -1;
    }
  }
  if (!status_.ended()) {
    int wait_status = 0;
    if (waitpid(pid_, &wait_status, WNOHANG) == pid_) status_ = ExitStatus::from_wait_status(wait_status);
  }
}

bool StreamSession::wait_for_output(std::string_view text, Duration deadline) {
  const auto until = Clock::now() + deadline;
  while (out_.find(text) == std::string::npos) {
    if (out_fd_ < 0 || Clock::now() >= until) return false;
    pump(milliseconds_left(until));
  }
  return true;
}

void StreamSession::signal(int signo) const {
  if (kill(pid_, signo) != 0) fail_with_errno("kill");
}

ExitStatus StreamSession::wait_for_exit(Duration deadline) {
  const auto until = Clock::now() + deadline;
  while (!status_.ended() || out_fd_ >= 0) {
    if (Clock::now() >= until) return status_;
    pump(milliseconds_left(until));
  }
  return status_;
}

}  // namespace tvg::test
