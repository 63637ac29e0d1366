// fork/exec of a program under test. Everything the child needs (argv, envp,
// resolved path, working directory) is built as plain arrays before fork;
// the pty session and the stream run decide which descriptors it gets.
#include "support/child_process.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace tvg::test {

// A stopped or continued child matches neither test and stays `running`, so ended() is false for
// it. A raw status of 0x0100 gives exit code 1, and a raw 9 gives signal 9.
ExitStatus ExitStatus::from_wait_status(int wait_status) {
  if (WIFEXITED(wait_status)) return code(WEXITSTATUS(wait_status));
  if (WIFSIGNALED(wait_status)) return signalled(WTERMSIG(wait_status));
  return {};
}

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
  switch (status.kind) {
    case ExitStatus::Kind::running: return out << "not ended by the deadline";
    case ExitStatus::Kind::exited: return out << "exit status " << status.value;
    case ExitStatus::Kind::signalled:
      // NOLINTNEXTLINE(concurrency-mt-unsafe): only the test thread names signals
      return out << "killed by signal " << status.value << " (" << strsignal(status.value) << ")";
  }
  return out;
}

namespace {

// Runs in the parent, since getenv and string building are not async-signal-safe. A name with a
// slash is returned untouched; the child changes directory before execve, so a relative one is
// looked up from launch.cwd.
std::string resolve_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  // NOLINTNEXTLINE(concurrency-mt-unsafe): no program using this sets its own environment
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // With "/usr/bin:/bin" (13 characters) the entries start at 0 and 9; the next start is 14, past
  // the size, which ends the loop.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  // execve makes no PATH search, so a bare name is tried in the child's working directory; when it
  // is not there, the child exits with 127.
  return name;
}

std::vector<std::string> child_environment(const ProgramLaunch& launch) {
  std::vector<std::pair<std::string, std::string>> wanted = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
  for (const auto& entry : launch.env) wanted.push_back(entry);

  // This filters only the inherited variables: launch.env can still set NO_COLOR or an LC_
  // variable for the child.
  auto replaced = [&](std::string_view key) {
    // The SSH variables make a run remote (silent under --sound=auto): a
    // suite run over SSH must not inherit them.
    return key.starts_with("LC_") || key.starts_with("SSH_") || key == "NO_COLOR" || key == "XTERM_VERSION" ||
           std::ranges::any_of(wanted, [key](const auto& entry) { return entry.first == key; });
  };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view entry = *e;
    std::string_view key = entry.substr(0, entry.find('='));
    if (!replaced(key)) env.emplace_back(entry);
  }
  // Later entries of `wanted` win over earlier ones with the same key.
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    // With TERM=dumb in launch.env, `wanted` holds TERM at 0 and 2; entry 0 finds the later one
    // and is dropped, so the child gets TERM once.
    bool overridden = false;
    for (std::size_t j = i + 1; j < wanted.size(); ++j)
      if (wanted[j].first == wanted[i].first) overridden = true;
    if (!overridden) env.push_back(wanted[i].first + "=" + wanted[i].second);
  }
  return env;
}

// A report that cannot be written is lost: there is no one else to tell.
void write_to_stderr(std::string_view text) {
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
}

// _exit skips the atexit handlers and stdio buffers copied from the parent, which would otherwise
// run or be flushed twice. The parent sees a plain exit status 127, the same as from a program
// that returns 127 itself.
[[noreturn]] void child_fail(const char* what) {
  // Only async-signal-safe calls here.
  write_to_stderr("test harness: child setup failed: ");
  write_to_stderr(what);
  write_to_stderr("\n");
  _exit(127);
}

}  // namespace

pid_t start_child(const ProgramLaunch& launch, const ChildSetup& setup) {
  if (launch.argv.empty()) throw std::invalid_argument("start_child: empty argv");
  const std::string program = resolve_program(launch.argv[0]);
  std::vector<std::string> env_strings = child_environment(launch);
  std::vector<char*> argv;
  argv.reserve(launch.argv.size() + 1);
  for (const auto& a : launch.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  envp.reserve(env_strings.size() + 1);
  // The pointers lead into env_strings, which must not change from here on: moving a short string
  // moves its characters too.
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string cwd = launch.cwd.string();
  rlimit file_size{};
  if (launch.file_size_limit) file_size.rlim_cur = file_size.rlim_max = *launch.file_size_limit;

  pid_t pid = fork();
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid > 0) return pid;

  // Child.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  // An ignored signal and the signal mask both survive exec, so the program would inherit the
  // test's. The calls for SIGKILL and SIGSTOP fail, which does no harm.
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  pthread_sigmask(SIG_SETMASK, &none, nullptr);

  // setsid has to come first: only a session leader without a controlling terminal can acquire
  // one.
  if (setup.new_session && setsid() < 0) child_fail("setsid");
  if (setup.controlling_tty >= 0 && ioctl(setup.controlling_tty, TIOCSCTTY, 0) < 0) child_fail("TIOCSCTTY");
  const int fds[3] = {setup.stdin_fd, setup.stdout_fd, setup.stderr_fd};
  // Targets are filled in the order 0, 1, 2, so a source in that range could be overwritten before
  // its turn; sources above 2 avoid this. A negative source leaves the inherited descriptor in
  // place.
  for (int target = 0; target < 3; ++target) {
    if (fds[target] < 0) continue;
    if (fds[target] == target) {
      // dup2 onto the same number does nothing and would leave close-on-exec set, so the flag is
      // cleared by hand.
      fcntl(target, F_SETFD, 0);
    } else if (dup2(fds[target], target) < 0) {
      child_fail("dup2");
    }
  }
  // Comes after the dup2 calls, which still need the sources. Where the kernel lacks close_range,
  // the loop covers descriptors up to 1023.
  if (syscall(SYS_close_range, 3U, ~0U, 0U) < 0) {
    for (int fd = 3; fd < 1024; ++fd) close(fd);
  }
  if (!cwd.empty() && chdir(cwd.c_str()) < 0) child_fail("chdir");
  if (launch.file_size_limit && setrlimit(RLIMIT_FSIZE, &file_size) < 0) child_fail("setrlimit");
  execve(program.c_str(), argv.data(), envp.data());
  child_fail("execve");
}

void reserve_standard_descriptors() {
  for (int fd = 0; fd < 3; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0) continue;
    int opened = open("/dev/null", O_RDWR);
    // open takes the lowest free number, which is normally `fd` itself, as the loop goes upwards;
    // then the descriptor simply stays open.
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

int open_exit_notifier(pid_t pid) {
#ifdef SYS_pidfd_open
  long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#endif
  (void)pid;
  // Also reached when the headers know the call but it fails at run time.
  return -1;
}

}  // namespace tvg::test
