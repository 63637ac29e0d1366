// The remote-session rule as a table: each mix of the session's facts and
// each sound choice, and the output the program opens for it.
#include <gtest/gtest.h>

#include "runtime/remote_session.hpp"

namespace tvg {
namespace {

using Output = SoundChoice::Output;

// One row: the session's facts, the sound asked for and the sound that must be opened. The text
// names the row in a failure.
struct SessionCase {
  const char* what;
  SessionFacts facts;
  SoundChoice requested;
  SoundChoice opened;
};

// Only the automatic choice may change. Any one of the three facts is enough to turn it into none,
// while a choice made by name comes back as it was, its device included.
TEST(RemoteSession, AutoIsSilentForARemoteSessionAndEveryExplicitChoiceStands) {
  // A default SoundChoice has to mean automatic, and default SessionFacts a local session; the
  // first rows rest on both.
  const SoundChoice automatic{};
  const SoundChoice none{.output = Output::none};
  const SoundChoice alsa{.output = Output::alsa};
  const SoundChoice alsa_device{.output = Output::alsa, .alsa_device = "hw:1,0"};
  const SoundChoice speaker{.output = Output::speaker};
  const SessionFacts local{};
  const SessionFacts ssh_pty{.ssh_connection = true, .ssh_tty = true, .input_is_socket = false};
  // This fact and the two below are each set alone, so a rule that needed two of them together, or
  // overlooked one, would fail a row.
  const SessionFacts ssh_connection_only{.ssh_connection = true, .ssh_tty = false, .input_is_socket = false};
  const SessionFacts ssh_tty_only{.ssh_connection = false, .ssh_tty = true, .input_is_socket = false};
  const SessionFacts socket_only{.ssh_connection = false, .ssh_tty = false, .input_is_socket = true};
  const SessionCase cases[] = {
      {"local, auto", local, automatic, automatic},
      {"local, alsa", local, alsa, alsa},
      {"ssh with a pty, auto", ssh_pty, automatic, none},
      {"ssh -T, auto", ssh_connection_only, automatic, none},
      {"SSH_TTY alone, auto", ssh_tty_only, automatic, none},
      {"a socket on standard input, auto", socket_only, automatic, none},
      {"ssh, alsa asked for", ssh_pty, alsa, alsa},
      {"ssh, an ALSA device asked for", ssh_connection_only, alsa_device, alsa_device},
      {"ssh, speaker asked for", ssh_pty, speaker, speaker},
      {"socket, speaker asked for", socket_only, speaker, speaker},
      {"ssh, none", ssh_pty, none, none},
  };
  for (const SessionCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The requested choice comes first, then the facts; the result is compared as a whole
    // SoundChoice, not by its output alone.
    EXPECT_EQ(sound_for_session(c.requested, c.facts), c.opened);
  }
}

}  // namespace
}  // namespace tvg
