// One poll loop feeds the program's standard input and drains its standard
// output and error until it ends and both pipes are closed, or the deadline
// passes. A program that stops reading early does not block the feeding.
#include "support/stream_run.hpp"
#include "support/errno_failure.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace tvg::test {

namespace {

// Returns a descriptor at offset 0 that the caller owns and must close.
int input_file(const std::string& bytes) {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): no program using this sets its own environment
  const char* dir = std::getenv("TMPDIR");
  // mkostemp overwrites the six X's in place, so the string must be writable. An empty TMPDIR
  // counts as unset.
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/tvg-input-XXXXXX";
  int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) fail_with_errno("mkostemp");
  // The name goes at once; the data lives until the last descriptor to it is closed, so no exit
  // path leaves a file behind.
  unlink(path.c_str());
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail_with_errno("write input file");
    done += static_cast<std::size_t>(n);
  }
  // The program shares this descriptor's offset: without the rewind it would start at the end and
  // read no input.
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// The -1 left behind marks the descriptor as closed, which the poll loop tests for and which makes
// a second call harmless.
void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

// SIGPIPE stays ignored in the calling process after the return.
StreamResult run_stream(const StreamOptions& options) {
  reserve_standard_descriptors();
  // Writes into a pipe that the program has closed must fail, not kill us.
  (void)std::signal(SIGPIPE, SIG_IGN);  // cannot fail for SIGPIPE

  int in_child = -1;
  int in_feed = -1;
  if (options.input_kind == StreamOptions::InputKind::file) {
    in_child = input_file(options.input);
  } else {
    int p[2];
    if (pipe2(p, O_CLOEXEC) < 0) fail_with_errno("pipe2");
    in_child = p[0];
    in_feed = p[1];
    // A blocking write of a large input could stall here while the program itself waits for its
    // full output pipe to be drained.
    fcntl(in_feed, F_SETFL, O_NONBLOCK);
  }
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) < 0 || pipe2(err_pipe, O_CLOEXEC) < 0) fail_with_errno("pipe2");

  ChildSetup setup;
  setup.stdin_fd = in_child;
  setup.stdout_fd = out_pipe[1];
  setup.stderr_fd = err_pipe[1];
  setup.new_session = options.detach_terminal;
  pid_t pid = start_child(options.program, setup);
  close_fd(in_child);
  // While a write end stayed open here, the reads below would never see end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  int out_read = out_pipe[0];
  int err_read = err_pipe[0];
  int notifier = open_exit_notifier(pid);

  StreamResult result;
  std::size_t fed = 0;
  if (in_feed >= 0 && options.input.empty()) close_fd(in_feed);
  bool reaped = false;
  auto until = std::chrono::steady_clock::now() + options.deadline;

  // Output can still sit in the pipes after the exit, so reaping alone does not end the loop. A
  // descendant that keeps a pipe open holds it until the deadline.
  while (!reaped || out_read >= 0 || err_read >= 0) {
    auto left = std::chrono::duration_cast<Duration>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fds[4];
    nfds_t n = 0;
    // Slots shift as descriptors close: with the feed gone, output moves from slot 1 to 0. An
    // index of -1 means not polled this round.
    int idx_feed = -1;
    int idx_out = -1;
    int idx_err = -1;
    int idx_exit = -1;
    if (in_feed >= 0) {
      idx_feed = int(n);
      fds[n++] = {in_feed, POLLOUT, 0};
    }
    if (out_read >= 0) {
      idx_out = int(n);
      fds[n++] = {out_read, POLLIN, 0};
    }
    if (err_read >= 0) {
      idx_err = int(n);
      fds[n++] = {err_read, POLLIN, 0};
    }
    if (!reaped && notifier >= 0) {
      idx_exit = int(n);
      fds[n++] = {notifier, POLLIN, 0};
    }
    int timeout = static_cast<int>(left.count());
    if (!reaped && notifier < 0) timeout = std::min(timeout, 10);
    if (poll(fds, n, timeout) < 0 && errno != EINTR) fail_with_errno("poll");

    if (idx_feed >= 0 && fds[idx_feed].revents) {
      ssize_t w = write(in_feed, options.input.data() + fed, options.input.size() - fed);
      if (w > 0) fed += static_cast<std::size_t>(w);
      // A full pipe or an interrupt is retried next round; another error, such as EPIPE, ends the
      // feeding but not the run.
      if ((w < 0 && errno != EAGAIN && errno != EINTR) || fed == options.input.size()) close_fd(in_feed);
    }
    // A hang-up without data also leads to the read, whose 0 closes the descriptor. Each round
    // takes at most 8192 bytes per stream.
    auto drain = [&](int idx, int& fd, std::string& sink) {
      if (idx < 0 || !fds[idx].revents) return;
      char buf[8192];
      ssize_t r = read(fd, buf, sizeof buf);
      if (r > 0) {
        sink.append(buf, static_cast<std::size_t>(r));
      } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
        close_fd(fd);
      }
    };
    drain(idx_out, out_read, result.out);
    drain(idx_err, err_read, result.err);
    if (!reaped && (notifier < 0 || (idx_exit >= 0 && fds[idx_exit].revents))) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        reaped = true;
        result.status = ExitStatus::from_wait_status(status);
        close_fd(in_feed);
      }
    }
  }

  // If only the pipes outlasted the deadline, the real exit status is kept. Output read so far is
  // returned either way.
  if (!reaped) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    result.status = ExitStatus{};
  }
  close_fd(in_feed);
  close_fd(out_read);
  close_fd(err_read);
  close_fd(notifier);
  return result;
}

}  // namespace tvg::test
