// What the built program takes for a remote session, seen in a trace of the
// files it opens and in the map of a running program: with SSH_CONNECTION or
// SSH_TTY set, or a socket for standard input, --sound=auto opens nothing of
// ALSA and does not even load its library, while a local run and an explicit
// --sound=alsa do. And -c COMMAND, as a login shell gets it, runs the program
// and never the command.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "e2e/tvg_e2e.hpp"
#include "support/sound_library_tsan.hpp"

namespace tvg::test {
namespace {

struct TracedRun {
  std::string calls;
  ExitStatus status;
  std::string errors;  // what the program wrote to standard error
};

// A traced run under way: its process and the files its trace and its
// standard error go to.
struct TracedStart {
  pid_t pid = -1;
  std::filesystem::path trace;
  std::filesystem::path errors;
};

class RemoteRun : public TvgTest {
 protected:
  // Starts the program under strace choosing the menu's Quit from standard
  // input (a pipe or a socket), with `env` added; its trace goes to the file
  // `name` of the test's directory. Several can run at once.
  TracedStart start_traced(const std::vector<std::pair<std::string, std::string>>& env,
                           const std::vector<std::string>& arguments, bool socket_input,
                           const std::string& name) const {
    const auto trace = dir_ / name;
    std::filesystem::remove(trace);
    ProgramLaunch launch = program();
    launch.argv = {"/usr/bin/strace",           "-f",      "-o", trace.string(), "-e",
                   "trace=open,openat,connect", TVG_BINARY};
    launch.argv.insert(launch.argv.end(), arguments.begin(), arguments.end());
    launch.env.insert(launch.env.end(), env.begin(), env.end());
    // Traced, a sanitized program's ALSA open can overrun its deadline; and
    // LeakSanitizer cannot run under ptrace at all.
    launch.env.push_back(sound_library_options_);
    // NOLINTNEXTLINE(concurrency-mt-unsafe): no test here sets the environment
    const char* asan = std::getenv("ASAN_OPTIONS");
    launch.env.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0");
    reserve_standard_descriptors();
    int ends[2] = {-1, -1};
    const int made =
        socket_input ? socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) : pipe2(ends, O_CLOEXEC);
    if (made != 0) return {};
    const auto errors = dir_ / (name + ".stderr");
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const int error_file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ChildSetup setup;
    setup.stdin_fd = socket_input ? ends[1] : ends[0];
    setup.stdout_fd = null;
    setup.stderr_fd = error_file;
    const pid_t pid = start_child(launch, setup);
    ::close(null);
    ::close(error_file);
    ::close(socket_input ? ends[1] : ends[0]);
    const int writer = socket_input ? ends[0] : ends[1];
    (void)!::write(writer, "3\r", 2);
    ::close(writer);
    return {pid, trace, errors};
  }

  // One suppressions file for all the runs of a test.
  const std::pair<std::string, std::string> sound_library_options_ = sound_library_tsan_options(dir_.path());

  // Waits for a traced run to end; its trace and its status.
  static TracedRun finish_traced(const TracedStart& run) {
    if (run.pid < 0) return {"socketpair/pipe failed", ExitStatus{}, ""};
    int status = 0;
    while (waitpid(run.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return {read_file(run.trace).value_or(""), ExitStatus::from_wait_status(status),
            read_file(run.errors).value_or("")};
  }
};

bool opens_alsa(const std::string& calls) {
  return calls.find("/usr/share/alsa") != std::string::npos || calls.find("asound.conf") != std::string::npos;
}

// The loader opens a library to map it.
bool loads_alsa(const std::string& calls) { return calls.find("libasound.so") != std::string::npos; }

struct SessionCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> env;
  std::vector<std::string> arguments;
  bool socket_input;
  bool alsa_opened;
};

TEST_F(RemoteRun, AutoOpensNoAlsaInARemoteSessionAndAnExplicitAlsaStillDoes) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no strace (scripts/install-deps test)";
  const std::pair<std::string, std::string> no_connection{"SSH_CONNECTION", ""};
  const std::pair<std::string, std::string> no_tty{"SSH_TTY", ""};
  const std::pair<std::string, std::string> connection{"SSH_CONNECTION", "127.0.0.1 40000 127.0.0.1 22"};
  const std::pair<std::string, std::string> tty{"SSH_TTY", "/dev/pts/7"};
  const SessionCase cases[] = {
      {"local, from a pipe", {no_connection, no_tty}, {}, false, true},
      {"SSH_CONNECTION", {connection, no_tty}, {}, false, false},
      {"SSH_TTY", {no_connection, tty}, {}, false, false},
      {"a socket on standard input", {no_connection, no_tty}, {}, true, false},
      {"SSH_CONNECTION, --sound=alsa", {connection, tty}, {"--sound=alsa"}, false, true},
      {"a socket, --sound=auto given", {no_connection, no_tty}, {"--sound=auto"}, true, false},
  };
  // All at once: each run waits for the start-up tune.
  std::vector<TracedStart> started;
  for (const SessionCase& c : cases) {
    started.push_back(
        start_traced(c.env, c.arguments, c.socket_input, "trace" + std::to_string(started.size())));
  }
  std::vector<TracedRun> runs;
  for (const TracedStart& run : started) runs.push_back(finish_traced(run));
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const SessionCase& c = cases[i];
    const TracedRun& run = runs[i];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run.status, ExitStatus::code(0)) << run.errors;
    ASSERT_NE(run.calls.find("libc.so"), std::string::npos) << "the trace holds no run:\n" << run.calls;
    EXPECT_EQ(opens_alsa(run.calls), c.alsa_opened) << run.calls;
    EXPECT_EQ(loads_alsa(run.calls), c.alsa_opened) << run.calls;
  }
}

// The map of the program waiting at its menu: the sound library and its
// plugins are there only when an ALSA output was opened.
TEST_F(RemoteRun, TheSoundLibraryIsMappedOnlyWhenAnAlsaOutputIsOpened) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> arguments;
    bool mapped;
  } cases[] = {
      {"local, --sound=alsa", {{"SSH_CONNECTION", ""}, {"SSH_TTY", ""}}, {"--sound=alsa"}, true},
      {"remote, --sound=auto", {{"SSH_CONNECTION", "127.0.0.1 40000 127.0.0.1 22"}}, {}, false},
      {"local, --sound=none", {{"SSH_CONNECTION", ""}, {"SSH_TTY", ""}}, {"--sound=none"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramLaunch launch = program_with(c.arguments);
    launch.env.insert(launch.env.end(), c.env.begin(), c.env.end());
    auto s = start(launch);
    ASSERT_TRUE(wait_for_menu(*s));
    const std::string maps = read_file("/proc/" + std::to_string(s->pid()) + "/maps").value_or("");
    ASSERT_NE(maps.find("libc.so"), std::string::npos) << "the map was not read";
    EXPECT_EQ(maps.find("libasound.so") != std::string::npos, c.mapped) << maps;
    if (!c.mapped) {
      EXPECT_EQ(maps.find("libasound_module"), std::string::npos) << maps;
    }
    s->send(std::string("3") + key::enter);
    EXPECT_EQ(s->wait_for_exit(), ExitStatus::code(0));
  }
}

TEST_F(RemoteRun, ALoginShellsCommandIsIgnoredAndTheProgramRuns) {
  auto s = start(program_with({"-c", "touch commanded"}));
  ASSERT_TRUE(wait_for_menu(*s));
  s->send(std::string("3") + key::enter);
  EXPECT_EQ(s->wait_for_exit(), ExitStatus::code(0));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "commanded"));
}

}  // namespace
}  // namespace tvg::test
