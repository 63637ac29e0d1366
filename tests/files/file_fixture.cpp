// Temporary directories, whole-file helpers, the forked child and the lock
// list of the files tests; see file_fixture.hpp.
#include "files/file_fixture.hpp"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "base/errors.hpp"

namespace tvg::test {

TempDir::TempDir() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/tvg-files-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // Reachable by the unprivileged user some tests switch to.
  ::chmod(path_.c_str(), 0755);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

long long file_length(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

int run_in_child(const std::function<int()>& body, unsigned timeout_seconds) {
  const pid_t pid = ::fork();
  if (pid == -1) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::alarm(timeout_seconds);
    int status = 250;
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

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace tvg::test
