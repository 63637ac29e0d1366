// A private sshd for the serving tests: bound to 127.0.0.1 on a free high
// port, with its own host key, client key, authorized_keys and configuration
// in a temporary directory. The configuration is a few lines of its own
// (where to listen, which keys) followed by packaging/sshd_config.tvg as
// shipped, its placeholders filled in. Killed and reaped when destroyed.
// Besides the tests' own account it can serve applicants' accounts made for
// one test by the README's commands.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace tvg::test {

// The placeholders of the shipped configuration.
struct ServingSetup {
  std::filesystem::path directory;       // @DIRECTORY@: where the applicants' TVG.APP is
  std::string program;                   // @TVG@: the program, or a command that ends in it
  std::string idle_minutes = "10";       // @IDLE_MINUTES@
  std::vector<std::string> other_users;  // @USER@ lists these after the tests' own account
  // In place of the shipped UnusedConnectionTimeout, when set: a test sees
  // an unused connection closed without waiting the shipped time.
  std::optional<int> unused_connection_seconds;
};

// The shipped UnusedConnectionTimeout, in seconds; nothing when the
// configuration sets none.
std::optional<int> shipped_unused_connection_seconds();

// A group of applicants and `count` system accounts in it, made as the
// README says (useradd --system, which locks the account; usermod -p '*',
// which sshd takes for unlocked with PAM and without; usermod -aG), and
// `directory` made the applications' directory: the first account's, the
// group's, 2770. The accounts' home is the directory's parent. Needs root.
// The accounts and the group are removed when destroyed.
class ApplicantAccounts {
 public:
  static std::unique_ptr<ApplicantAccounts> make(int count, const std::filesystem::path& directory,
                                                 std::string& why_not);
  ~ApplicantAccounts();
  ApplicantAccounts(const ApplicantAccounts&) = delete;
  ApplicantAccounts& operator=(const ApplicantAccounts&) = delete;

  const std::vector<std::string>& names() const { return names_; }
  gid_t gid() const { return gid_; }

 private:
  ApplicantAccounts() = default;

  std::string group_;
  gid_t gid_ = 0;
  std::vector<std::string> names_;
};

class PrivateSshd {
 public:
  // Starts the server for the user the tests run as; nothing and `why_not`
  // filled when it cannot (no openssh-server, a login shell that runs no
  // commands, sshd refusing to start).
  static std::unique_ptr<PrivateSshd> start(const ServingSetup& setup, std::string& why_not);
  ~PrivateSshd();
  PrivateSshd(const PrivateSshd&) = delete;
  PrivateSshd& operator=(const PrivateSshd&) = delete;

  // An ssh client for `user` (the tests' own account when empty) with
  // `options` (e.g. "-tt" or "-T") before the destination: no user
  // configuration, this server's key the only one known, the client key the
  // only identity, no questions.
  ProgramLaunch client(const std::vector<std::string>& options, const std::string& user = "") const;
  int port() const { return port_; }
  std::string log() const;

 private:
  PrivateSshd() = default;
  bool logs_in(std::string& why_not) const;

  TempDir dir_;
  std::string user_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// Processes running `program` (its path) with `directory` as their working
// directory, found in /proc.
std::vector<pid_t> programs_running_in(const std::filesystem::path& directory,
                                       const std::filesystem::path& program);

// The shipped configuration with its placeholders filled in.
std::string serving_configuration(const std::string& user, const ServingSetup& setup);

}  // namespace tvg::test
