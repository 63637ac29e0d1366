// A PulseAudio server of a test's own: its runtime directory, socket, home
// and configuration in a fresh directory, one null sink at 48 kHz mono whose
// monitor the test records, no D-Bus, no autospawn, runs as root too. ALSA
// reaches it through a configuration whose default device is its pulse
// plugin. The server is killed and reaped with the object, whatever happened.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace tvg::test {

class PrivateSoundServer {
 public:
  static constexpr const char* kSink = "tvg_sink";
  static constexpr unsigned kRate = 48000;

  // Starts the server and waits until it answers. Throws std::runtime_error
  // saying why when it cannot (a missing package, a server that exits).
  PrivateSoundServer();
  ~PrivateSoundServer();
  PrivateSoundServer(const PrivateSoundServer&) = delete;
  PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

  // An ALSA configuration: the system's, with the default device this server.
  const std::filesystem::path& alsa_config() const { return alsa_config_; }
  // What a client of this server needs in its environment: HOME and the
  // runtime directory inside the scratch directory, autospawn off.
  std::vector<std::pair<std::string, std::string>> client_environment() const;

  // SIGKILL, then reaps it (a frozen server too).
  void kill_now();
  // SIGSTOP: the server answers nothing from then on.
  void freeze();
  // SIGCONT: a frozen server goes on where it stopped.
  void thaw();
  pid_t pid() const { return pid_; }

  // The server lists a client whose process binary is `binary`.
  bool has_client(const std::string& binary) const;

 private:
  // The server's address as libpulse takes it ("unix:/.../native").
  std::string address() const;
  // Everything the server wrote to its log.
  std::string log() const;

  TempDir dir_;
  std::filesystem::path alsa_config_;
  pid_t pid_ = -1;
};

struct ToolRun {
  ExitStatus status;
  std::string out;
};
// Runs a client tool of the server (pactl) to its end, with the client
// environment; its standard output is returned.
ToolRun run_client_tool(const PrivateSoundServer& server, const std::vector<std::string>& argv);

}  // namespace tvg::test
