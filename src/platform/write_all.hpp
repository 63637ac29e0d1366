// Writing a whole byte string to a descriptor, as the terminal and the
// output stream both need.
#pragma once

#include <string_view>

namespace tvg {

// Writes every byte, through interruptions and a descriptor someone made
// non-blocking; stops quietly on a real failure (a vanished reader, a full
// disk, a terminal that went away): the console's output never fails.
void write_all(int fd, std::string_view bytes);

}  // namespace tvg
