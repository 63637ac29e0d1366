// Whether the run serves someone at the far end of a connection, from facts
// about the session that platform/host/session_facts reads, and what that means
// for the sound: the host's speaker or sound server is not theirs to hear.
#pragma once

#include "runtime/sound_choice.hpp"

namespace tvg {

struct SessionFacts {
  bool ssh_connection = false;   // SSH_CONNECTION set and not empty
  bool ssh_tty = false;          // SSH_TTY set and not empty
  bool input_is_socket = false;  // standard input a socket (inetd, systemd socket units, ssh -T)
};

bool remote_session(const SessionFacts& facts);

// The output to open: under --sound=auto a remote session gets the silent
// output, which keeps the tune's time; every other choice stands as given.
SoundChoice sound_for_session(const SoundChoice& requested, const SessionFacts& facts);

}  // namespace tvg
