// The test support's way to fail a system call: the call's errno as a
// std::system_error that names what was being done.
#pragma once

#include <cerrno>
#include <system_error>

namespace tvg::test {

[[noreturn]] inline void fail_with_errno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace tvg::test
