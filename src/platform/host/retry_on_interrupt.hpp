// A system call repeated while a signal interrupts it (-1 with EINTR): the
// handlers only record what came, so the call is simply made again.
#pragma once

#include <cerrno>

namespace tvg {

template <typename Call>
auto retry_on_interrupt(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

}  // namespace tvg
