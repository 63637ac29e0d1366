// The standard descriptors, the console test, standard output as a stream
// and the controlling terminal, each in a child process that reports
// through its exit status.
#include "platform/host/std_streams.hpp"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/host/signals.hpp"
#include "platform/pty_support.hpp"

namespace tvg {
namespace {

// The body runs in a forked copy, so closing or replacing descriptors there leaves the test
// process alone. Its return value becomes the exit status, and a death by signal gives 1000 plus
// the number, above any exit status: SIGPIPE (13) gives 1013.
template <typename Body>
int in_child(Body body) {
  const pid_t child = fork();
  // _exit skips the exit handlers and stdio flushing inherited from the test process.
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Compares device numbers, which identify the device whatever path opened it; st_rdev has meaning
// only for device nodes, hence the S_ISCHR check.
bool is_dev_null(int fd) {
  struct stat here {};
  struct stat null {};
  return fstat(fd, &here) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(here.st_mode) &&
         here.st_rdev == null.st_rdev;
}

TEST(StdStreams, ClosedStandardDescriptorsGetDevNull) {
  const std::vector<std::vector<int>> closed_sets = {{0}, {1}, {2}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : closed_sets) {
    const int status = in_child([&] {
      for (int fd : closed) close(fd);
      if (!ensure_standard_descriptors()) return 2;
      for (int fd : closed) {
        if (!is_dev_null(fd)) return 3;
      }
      // The next file opened must not land on a standard descriptor.
      const int next = open("/dev/null", O_RDONLY);
      // open returns the lowest free descriptor, so a result above 2 shows that 0, 1 and 2 are all
      // taken.
      return next > 2 ? 0 : 4;
    });
    EXPECT_EQ(status, 0) << "closed: " << closed.size() << " descriptors starting with " << closed.front();
  }
  // Open descriptors are left alone.
  EXPECT_EQ(in_child([] {
              int fds[2];
              // A pipe has an inode of its own, so a replaced descriptor 1 would show as a changed
              // st_ino.
              if (pipe(fds) != 0 || dup2(fds[1], 1) < 0) return 2;
              struct stat before {};
              struct stat after {};
              fstat(1, &before);
              ensure_standard_descriptors();
              fstat(1, &after);
              return before.st_ino == after.st_ino ? 0 : 3;
            }),
            0);
}

TEST(StdStreams, ConsoleTestLooksAtInputAndOutput) {
  struct Row {
    bool input_tty;
    bool output_tty;
  };
  for (const Row row : {Row{true, true}, Row{true, false}, Row{false, true}, Row{false, false}}) {
    testing::Pty pty;
    const int status = in_child([&] {
      int fds[2];
      if (pipe(fds) != 0) return 2;
      dup2(row.input_tty ? pty.slave : fds[0], 0);
      dup2(row.output_tty ? pty.slave : fds[1], 1);
      const ConsoleFlags flags = detect_console();
      return flags.input_is_console == row.input_tty && flags.output_is_console == row.output_tty ? 0 : 3;
    });
    EXPECT_EQ(status, 0) << "input tty " << row.input_tty << ", output tty " << row.output_tty;
  }
}

TEST(StdStreams, ControllingTerminalOnlyWhenThereIsOne) {
  testing::Pty pty;
  EXPECT_EQ(in_child([&] {
              setsid();  // a new session has no controlling terminal
              return open_controlling_terminal() < 0 ? 0 : 2;
            }),
            0);
  EXPECT_EQ(in_child([&] {
              setsid();
              // Only a session leader without a controlling terminal can take one, so setsid has
              // to come first.
              if (ioctl(pty.slave, TIOCSCTTY, 0) != 0) return 2;
              const int tty = open_controlling_terminal();
              if (tty < 0) return 3;
              if (fcntl(tty, F_GETFD) != FD_CLOEXEC) return 4;
              return isatty(tty) ? 0 : 5;
            }),
            0);
}

TEST(StdStreams, StdoutStreamWritesAllAndSurvivesAVanishedReader) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The 300000 bytes exceed a pipe's default 65536 on Linux, so the writer can meet a full pipe
  // and must go on after a partial write.
  ASSERT_EQ(fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);  // a full pipe answers EAGAIN
  std::string big(300000, 'x');
  big.back() = 'y';
  // Writing needs its own thread: the pipe cannot hold everything until this thread reads.
  std::thread writer([&] {
    StdoutStream(fds[1]).write(big);
    // Closing the last write end gives the reader its end of file; without it the read loop would
    // never finish.
    close(fds[1]);
  });
  std::string seen;
  char buffer[8192];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    seen.append(buffer, static_cast<std::size_t>(n));
  writer.join();
  close(fds[0]);
  EXPECT_EQ(seen.size(), big.size());
  EXPECT_TRUE(seen == big);

  EXPECT_EQ(in_child([] {
              // With the default action the write below would kill the child, and in_child would
              // return 1013 instead of 0.
              SignalHub signals;  // SIGPIPE ignored, as in the program
              int p[2];
              if (pipe(p) != 0) return 2;
              close(p[0]);
              StdoutStream(p[1]).write("lost");
              return 0;
            }),
            0);
}

}  // namespace
}  // namespace tvg
