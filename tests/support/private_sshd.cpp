// The private sshd: keys made with ssh-keygen, a free port found by binding
// port 0, the server started in the foreground (-D) and waited for until its
// log says it listens; the applicants' accounts made and removed with the
// shadow tools; /proc read for the served programs.
#include "support/private_sshd.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "support/stream_run.hpp"

#ifndef TVG_SSHD_CONFIG
#error "TVG_SSHD_CONFIG names packaging/sshd_config.tvg"
#endif

namespace tvg::test {
namespace {

constexpr const char* kSshd = "/usr/sbin/sshd";

// Runs a program to its end with its output dropped; true when it exits 0.
bool run_quietly(const std::vector<std::string>& argv) {
  ChildSetup setup;
  reserve_standard_descriptors();
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  setup.stdin_fd = setup.stdout_fd = setup.stderr_fd = null;
  ProgramLaunch launch;
  launch.argv = argv;
  const pid_t pid = start_child(launch, setup);
  ::close(null);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A port that nothing listens on now: the kernel's choice for port 0.
int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

std::string replaced(std::string text, const std::string& placeholder, const std::string& value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at))
    text.replace(at, placeholder.size(), value), at += value.size();
  return text;
}

std::string first_line(const std::optional<std::string>& text) {
  if (!text) return "";
  return text->substr(0, text->find('\n'));
}

// The applicants' accounts and groups are named after the test process that
// made them, so that tests running at once keep apart, and those of a test
// that was killed before it could remove them are known for left over.
constexpr std::string_view kAccountPrefix = "tvge2e";

// Names in the account database file (/etc/passwd, /etc/group) that a test
// process no longer running made.
std::vector<std::string> left_over_names(const char* database) {
  std::vector<std::string> names;
  std::istringstream lines(read_file(database).value_or(""));
  for (std::string line; std::getline(lines, line);) {
    const std::string name = line.substr(0, line.find(':'));
    if (!name.starts_with(kAccountPrefix)) continue;
    const std::string digits = name.substr(kAccountPrefix.size(), name.find('-') - kAccountPrefix.size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    if (kill(static_cast<pid_t>(std::stol(digits)), 0) != 0 && errno == ESRCH) names.push_back(name);
  }
  return names;
}

}  // namespace

std::unique_ptr<ApplicantAccounts> ApplicantAccounts::make(int count, const std::filesystem::path& directory,
                                                           std::string& why_not) {
  if (geteuid() != 0) {
    why_not = "the applicants' accounts are made with useradd, which needs root";
    return nullptr;
  }
  if (access("/usr/sbin/useradd", X_OK) != 0) {
    why_not = "no /usr/sbin/useradd to make the applicants' accounts";
    return nullptr;
  }
  for (const std::string& name : left_over_names("/etc/passwd")) run_quietly({"userdel", name});
  for (const std::string& name : left_over_names("/etc/group")) run_quietly({"groupdel", name});

  std::unique_ptr<ApplicantAccounts> accounts(new ApplicantAccounts);
  accounts->group_ = std::string(kAccountPrefix) + std::to_string(getpid());
  if (!run_quietly({"groupadd", "--system", accounts->group_})) {
    why_not = "groupadd " + accounts->group_ + " failed";
    accounts->group_.clear();
    return nullptr;
  }
  for (int n = 1; n <= count; ++n) {
    const std::string name = accounts->group_ + "-" + std::to_string(n);
    if (!run_quietly({"useradd", "--system", "--shell", "/bin/sh", "--home-dir",
                      directory.parent_path().string(), "--no-create-home", name})) {
      why_not = "useradd " + name + " failed";
      return nullptr;
    }
    accounts->names_.push_back(name);
    if (!run_quietly({"usermod", "-p", "*", name}) ||
        !run_quietly({"usermod", "-aG", accounts->group_, name})) {
      why_not = "usermod " + name + " failed";
      return nullptr;
    }
  }
  if (!run_quietly({"install", "-d", "-o", accounts->names_.front(), "-g", accounts->group_, "-m", "2770",
                    directory.string()})) {
    why_not = "install -d " + directory.string() + " failed";
    return nullptr;
  }
  group entry{};
  group* found = nullptr;
  std::vector<char> strings(16384);
  if (getgrnam_r(accounts->group_.c_str(), &entry, strings.data(), strings.size(), &found) != 0 ||
      found == nullptr) {
    why_not = "the group " + accounts->group_ + " has no entry";
    return nullptr;
  }
  accounts->gid_ = found->gr_gid;
  return accounts;
}

ApplicantAccounts::~ApplicantAccounts() {
  // userdel refuses an account that still runs a process: the sshd of a
  // session just ended may still be finishing.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (const std::string& name : names_)
    while (!run_quietly({"userdel", name}) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!group_.empty()) run_quietly({"groupdel", group_});
}

std::string shipped_configuration() {
  const std::optional<std::string> shipped = read_file(TVG_SSHD_CONFIG);
  if (!shipped) throw std::runtime_error("cannot read " + std::string(TVG_SSHD_CONFIG));
  return *shipped;
}

constexpr std::string_view kUnusedConnectionTimeout = "UnusedConnectionTimeout ";

// Where the shipped UnusedConnectionTimeout's value starts, or npos.
std::size_t unused_connection_value_at(const std::string& text) {
  const std::size_t at = text.find(kUnusedConnectionTimeout);
  return at == std::string::npos ? at : at + kUnusedConnectionTimeout.size();
}

std::string serving_configuration(const std::string& user, const ServingSetup& setup) {
  std::string shipped = shipped_configuration();
  if (setup.unused_connection_seconds) {
    const std::size_t value = unused_connection_value_at(shipped);
    if (value == std::string::npos)
      throw std::runtime_error("the configuration sets no UnusedConnectionTimeout");
    shipped.replace(value, shipped.find('\n', value) - value,
                    std::to_string(*setup.unused_connection_seconds));
  }
  std::string users = user;
  for (const std::string& other : setup.other_users) users += "," + other;
  std::string text = replaced(shipped, "@USER@", users);
  text = replaced(text, "@DIRECTORY@", setup.directory.string());
  text = replaced(text, "@TVG@", setup.program);
  return replaced(text, "@IDLE_MINUTES@", setup.idle_minutes);
}

std::optional<int> shipped_unused_connection_seconds() {
  const std::string shipped = shipped_configuration();
  const std::size_t value = unused_connection_value_at(shipped);
  if (value == std::string::npos) return std::nullopt;
  return std::stoi(shipped.substr(value));
}

std::unique_ptr<PrivateSshd> PrivateSshd::start(const ServingSetup& setup, std::string& why_not) {
  if (access(kSshd, X_OK) != 0) {
    why_not = std::string(kSshd) + " is missing: install openssh-server (scripts/install-deps test)";
    return nullptr;
  }
  if (!run_quietly({"ssh", "-V"})) {
    why_not = "no ssh client: install openssh-client (scripts/install-deps test)";
    return nullptr;
  }
  passwd entry{};
  passwd* account = nullptr;
  std::vector<char> strings(16384);
  if (getpwuid_r(geteuid(), &entry, strings.data(), strings.size(), &account) != 0 || account == nullptr) {
    why_not = "the tests' user has no account entry";
    return nullptr;
  }
  const std::string shell = account->pw_shell != nullptr ? account->pw_shell : "";
  if (shell.ends_with("nologin") || shell.ends_with("false")) {
    why_not = "the tests' user has the login shell " + shell + ", which runs no forced command";
    return nullptr;
  }
  // Run as root, sshd wants its privilege separation directory, which the
  // package's service makes at its start.
  if (geteuid() == 0 && mkdir("/run/sshd", 0755) != 0 && errno != EEXIST) {
    why_not = "cannot make /run/sshd";
    return nullptr;
  }

  std::unique_ptr<PrivateSshd> server(new PrivateSshd);
  server->user_ = account->pw_name;
  const TempDir& dir = server->dir_;
  for (const char* key : {"host_key", "client_key"}) {
    if (!run_quietly(
            {"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "tvg-test", "-f", (dir / key).string()})) {
      why_not = "ssh-keygen failed";
      return nullptr;
    }
  }
  write_file(dir / "authorized_keys", read_file(dir / "client_key.pub").value_or(""));
  // sshd reads the file as the account that logs in, which may be another
  // one than the tests' own.
  chmod(dir.path().c_str(), 0711);
  chmod((dir / "authorized_keys").c_str(), 0644);

  for (int attempt = 0; attempt < 5; ++attempt) {
    server->port_ = free_port();
    std::ostringstream config;
    config << "# The test's own server: its address, keys and files.\n"
           << "ListenAddress 127.0.0.1:" << server->port_ << "\n"
           << "HostKey " << (dir / "host_key").string() << "\n"
           << "PidFile " << (dir / "sshd.pid").string() << "\n"
           << "AuthorizedKeysFile " << (dir / "authorized_keys").string()
           << "\n"
           // The temporary directory is under /tmp, which StrictModes refuses.
           << "StrictModes no\n"
           << "UsePAM no\n"
           << "PasswordAuthentication no\n"
           << "KbdInteractiveAuthentication no\n"
           // Root only by key, and only on this server: the tests run as root in CI.
           << "PermitRootLogin prohibit-password\n"
           << "\n"
           << serving_configuration(server->user_, setup);
    write_file(dir / "sshd_config", config.str());
    std::filesystem::remove(dir / "sshd.log");

    ProgramLaunch launch;
    launch.argv = {kSshd, "-D", "-f", (dir / "sshd_config").string(), "-E", (dir / "sshd.log").string()};
    reserve_standard_descriptors();
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ChildSetup child;
    child.stdin_fd = child.stdout_fd = child.stderr_fd = null;
    server->pid_ = start_child(launch, child);
    ::close(null);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (server->log().find("Server listening on 127.0.0.1 port") != std::string::npos) {
        write_file(dir / "known_hosts", "[127.0.0.1]:" + std::to_string(server->port_) + " " +
                                            read_file(dir / "host_key.pub").value_or(""));
        if (geteuid() == 0 || server->logs_in(why_not)) return server;
        return nullptr;
      }
      int status = 0;
      if (waitpid(server->pid_, &status, WNOHANG) == server->pid_) {
        server->pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (server->pid_ > 0) {
      kill(server->pid_, SIGKILL);
      waitpid(server->pid_, nullptr, 0);
      server->pid_ = -1;
    }
    // A port taken meanwhile: another try on another port.
    if (server->log().find("Address already in use") == std::string::npos) break;
  }
  why_not = "sshd did not start: " + first_line(read_file(server->dir_ / "sshd.log"));
  return nullptr;
}

PrivateSshd::~PrivateSshd() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

// Run as another user, sshd can serve only that user, and only where its
// set-up allows: one batch run (no answers, so the program ends at the
// menu with 62) tells.
bool PrivateSshd::logs_in(std::string& why_not) const {
  StreamOptions options;
  options.program = client({"-T"});
  options.deadline = Duration{30000};
  const StreamResult result = run_stream(options);
  if (result.status == ExitStatus::code(62)) return true;
  std::ostringstream problem;
  problem << "sshd run as " << user_ << " does not serve that user (" << result.status << "): " << result.err
          << log();
  why_not = problem.str();
  return false;
}

std::string PrivateSshd::log() const { return read_file(dir_ / "sshd.log").value_or(""); }

ProgramLaunch PrivateSshd::client(const std::vector<std::string>& options, const std::string& user) const {
  ProgramLaunch launch;
  launch.argv = {"ssh", "-F", "/dev/null"};
  launch.argv.insert(launch.argv.end(), options.begin(), options.end());
  for (const std::string& option : std::vector<std::string>{
           "IdentitiesOnly=yes", "IdentityFile=" + (dir_ / "client_key").string(),
           "UserKnownHostsFile=" + (dir_ / "known_hosts").string(), "GlobalKnownHostsFile=/dev/null",
           "StrictHostKeyChecking=yes", "BatchMode=yes", "LogLevel=ERROR", "Port=" + std::to_string(port_)}) {
    launch.argv.emplace_back("-o");
    launch.argv.push_back(option);
  }
  launch.argv.push_back((user.empty() ? user_ : user) + "@127.0.0.1");
  return launch;
}

std::vector<pid_t> programs_running_in(const std::filesystem::path& directory,
                                       const std::filesystem::path& program) {
  std::vector<pid_t> found;
  std::error_code error;
  const std::filesystem::path wanted_exe = std::filesystem::canonical(program, error);
  const std::filesystem::path wanted_cwd = std::filesystem::canonical(directory, error);
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code gone;
    const auto exe = std::filesystem::read_symlink(entry.path() / "exe", gone);
    if (gone || exe != wanted_exe) continue;
    const auto cwd = std::filesystem::read_symlink(entry.path() / "cwd", gone);
    if (!gone && cwd == wanted_cwd) found.push_back(static_cast<pid_t>(std::stoi(name)));
  }
  return found;
}

}  // namespace tvg::test
