// Reads what tells a remote session from a local one: the variables sshd
// sets and the kind of standard input.
#pragma once

#include "runtime/remote_session.hpp"

namespace tvg {

SessionFacts read_session_facts();

}  // namespace tvg
