// The server runs in the foreground of its own session with its log in the
// scratch directory; it is ready once pactl gets an answer from its socket.
// Every child here is reaped by the code that started it.
#include "support/private_sound_server.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "support/stream_run.hpp"

namespace tvg::test {

namespace {

using Clock = std::chrono::steady_clock;

// Tested between runs of pactl, so a slow last run can stretch the wait beyond it. The message
// thrown at the deadline spells out the 20 s and has to change with this value.
constexpr auto kStartDeadline = std::chrono::seconds(20);
// pactl against a frozen server would wait for ever.
constexpr Duration kToolDeadline = std::chrono::seconds(10);

// A descriptor closed with the object.
class Fd {
 public:
  // Takes ownership of the descriptor. A negative one is accepted and never closed.
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  // A copy would close the same number twice, and the second close could hit a descriptor opened
  // in between.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

int open_or_throw(const std::filesystem::path& path, int flags) {
  // The mode counts only when flags contain O_CREAT.
  const int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "open " + path.string());
  return fd;
}

// The server runs these lines in order. The socket module comes last, so the sink exists and is
// the default before a client can connect.
std::string server_config(const std::filesystem::path& socket) {
  std::ostringstream cfg;
  cfg << "load-module module-null-sink sink_name=" << PrivateSoundServer::kSink
      << " rate=" << PrivateSoundServer::kRate << " channels=1\n"
      << "set-default-sink " << PrivateSoundServer::kSink << "\n"
      << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket.string() << "\n";
  return cfg.str();
}

}  // namespace

PrivateSoundServer::PrivateSoundServer() {
  for (const char* sub : {"home", "runtime"}) std::filesystem::create_directory(dir_ / sub);
  write_file(dir_ / "server.pa", server_config(dir_ / "native"));
  write_file(dir_ / "client.conf", "autospawn = no\n");
  alsa_config_ = dir_ / "asound.conf";
  write_file(alsa_config_, "</usr/share/alsa/alsa.conf>\npcm.!default {\n  type pulse\n  server \"" +
                               address() + "\"\n}\nctl.!default {\n  type pulse\n  server \"" + address() +
                               "\"\n}\n");

  ProgramLaunch launch;
  launch.argv = {"pulseaudio",
                 "-n",
                 "-F",
                 (dir_ / "server.pa").string(),
                 "--daemonize=no",
                 "--exit-idle-time=-1",
                 "--disable-shm=yes",
                 "--use-pid-file=no",
                 "--high-priority=no",
                 "--realtime=no",
                 "--log-target=stderr"};
  launch.env = client_environment();
  // An address that cannot be parsed: no D-Bus is looked for.
  launch.env.emplace_back("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  launch.env.emplace_back("DBUS_SYSTEM_BUS_ADDRESS", "disabled:");
  launch.cwd = dir_.path();
  reserve_standard_descriptors();
  const Fd null(open_or_throw("/dev/null", O_RDONLY));
  const Fd log_file(open_or_throw(dir_ / "server.log", O_WRONLY | O_CREAT | O_TRUNC));
  ChildSetup setup;
  setup.stdin_fd = null.get();
  setup.stdout_fd = setup.stderr_fd = log_file.get();
  pid_ = start_child(launch, setup);

  const auto deadline = Clock::now() + kStartDeadline;
  for (;;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      std::ostringstream why;
      why << "the private PulseAudio server ended at its start (" << ExitStatus::from_wait_status(status)
          << "; 127: pulseaudio could not be run, scripts/install-deps test installs it). Its log:\n"
          << log();
      throw std::runtime_error(why.str());
    }
    const ToolRun info = run_client_tool(*this, {"pactl", "info"});
    if (info.status == ExitStatus::code(0)) return;
    if (info.status == ExitStatus::code(127)) {
      kill_now();
      throw std::runtime_error(
          "pactl cannot be run: the package pulseaudio-utils is missing (scripts/install-deps test installs "
          "it)");
    }
    if (Clock::now() >= deadline) {
      const std::string text = log();
      kill_now();
      throw std::runtime_error("the private PulseAudio server did not answer within 20 s. Its log:\n" + text);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Runs before the members are destroyed, so the server is gone before dir_ is. After an earlier
// kill_now it does nothing.
PrivateSoundServer::~PrivateSoundServer() { kill_now(); }

std::string PrivateSoundServer::address() const { return "unix:" + (dir_ / "native").string(); }

std::vector<std::pair<std::string, std::string>> PrivateSoundServer::client_environment() const {
  return {{"HOME", (dir_ / "home").string()},
          {"XDG_RUNTIME_DIR", (dir_ / "runtime").string()},
          {"PULSE_RUNTIME_PATH", (dir_ / "runtime").string()},
          {"PULSE_CLIENTCONFIG", (dir_ / "client.conf").string()},
          {"PULSE_SERVER", address()}};
}

void PrivateSoundServer::kill_now() {
  // Makes a second call harmless. Without the test, kill(-1, SIGKILL) would go to every process
  // the user may signal.
  if (pid_ < 0) return;
  // SIGKILL ends a stopped process as well.
  kill(pid_, SIGKILL);
  // Waits without WNOHANG, so the server has ended when kill_now returns.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void PrivateSoundServer::freeze() {
  // pid_ is kept, so kill_now can still end and reap the frozen server.
  if (pid_ >= 0) kill(pid_, SIGSTOP);
}

void PrivateSoundServer::thaw() {
  if (pid_ >= 0) kill(pid_, SIGCONT);
}

bool PrivateSoundServer::has_client(const std::string& binary) const {
  const ToolRun clients = run_client_tool(*this, {"pactl", "list", "clients"});
  // The closing quote makes the match exact: "play" does not match a client named "player". The
  // tool's status is not looked at, so a failed pactl that printed no such line also gives false.
  return clients.out.find("application.process.binary = \"" + binary + "\"") != std::string::npos;
}

// A log that cannot be read gives an empty text, so an error message can still be built around it.
std::string PrivateSoundServer::log() const { return read_file(dir_ / "server.log").value_or(""); }

// A tool that fails is no exception here: its status is handed back, and the constructor's loop
// depends on that to tell "not yet" from "cannot run".
ToolRun run_client_tool(const PrivateSoundServer& server, const std::vector<std::string>& argv) {
  StreamOptions options;
  options.program.argv = argv;
  options.program.env = server.client_environment();
  options.deadline = kToolDeadline;
  StreamResult run = run_stream(options);
  return {run.status, std::move(run.out)};
}

}  // namespace tvg::test
