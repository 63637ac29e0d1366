// Writing a whole byte string to a descriptor, as the terminal, the output
// stream and the export need.
#pragma once

#include <string_view>

namespace tvg {

// Writes every byte, through interruptions and a descriptor someone made
// non-blocking; stops on a real failure (a vanished reader, a full disk, a
// terminal that went away) and returns its errno, else 0. The console's
// output ignores it: it never fails.
int write_all(int fd, std::string_view bytes);

}  // namespace tvg
