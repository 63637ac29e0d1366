// A file's length, the forked child and the dropped user of the files
// tests; see file_fixture.hpp.
#include "files/file_fixture.hpp"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "base/errors.hpp"

namespace tvg::test {

long long file_length(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

int run_in_child(const std::function<int()>& body, unsigned timeout_seconds) {
  const pid_t pid = ::fork();
  if (pid == -1) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::alarm(timeout_seconds);
    int status = 0;
    try {
      status = body();
    } catch (const RuntimeError& error) {
      status = error.number;
    } catch (...) {
      status = 250;  // anything else: the child's own failure
    }
    ::_exit(status);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) == -1) {
  }
  if (WIFSIGNALED(status)) return kChildKilled + WTERMSIG(status);
  return WEXITSTATUS(status);
}

bool drop_root_in_child() {
  if (::geteuid() != 0) return true;
  constexpr uid_t kNobody = 65534;
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 &&
         ::geteuid() == kNobody;
}

}  // namespace tvg::test
