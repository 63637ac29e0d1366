// The session's facts from the host: SSH_CONNECTION and SSH_TTY from the
// environment (sshd sets them for every session it starts) and the type of
// descriptor 0 (a socket for ssh -T, inetd and socket-activated services).
#include "platform/host/session_facts.hpp"

#include <sys/stat.h>
#include <cstdlib>

namespace tvg {
namespace {

bool set_and_not_empty(const char* name) {
  const char* value =
      std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read at start, before any thread exists
  return value != nullptr && *value != '\0';
}

}  // namespace

SessionFacts read_session_facts() {
  struct stat input {};
  return SessionFacts{
      .ssh_connection = set_and_not_empty("SSH_CONNECTION"),
      .ssh_tty = set_and_not_empty("SSH_TTY"),
      .input_is_socket = fstat(0, &input) == 0 && S_ISSOCK(input.st_mode),
  };
}

}  // namespace tvg
