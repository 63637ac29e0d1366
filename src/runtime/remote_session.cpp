// The rule that keeps a remote session's tune off the host: --sound=auto
// becomes the silent output there, so no sound library is opened for it.
// Pure: the facts come in as arguments.
#include "runtime/remote_session.hpp"

namespace tvg {

bool remote_session(const SessionFacts& facts) {
  return facts.ssh_connection || facts.ssh_tty || facts.input_is_socket;
}

SoundChoice sound_for_session(const SoundChoice& requested, const SessionFacts& facts) {
  if (requested.output != SoundChoice::Output::automatic || !remote_session(facts)) return requested;
  return SoundChoice{.output = SoundChoice::Output::none};
}

}  // namespace tvg
