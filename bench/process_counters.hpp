// What a process has used so far, read from /proc: processor time and
// context switches summed over its threads. For the benchmarks that watch
// the built program from outside.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>

namespace tvg::bench {

struct ProcessCounters {
  double cpu_seconds = 0;  // utime + stime
  long switches = 0;       // voluntary + involuntary
};

// A process that has gone counts as nothing.
inline ProcessCounters counters_of(pid_t pid) {
  ProcessCounters total;
  const long ticks = sysconf(_SC_CLK_TCK);
  std::error_code error;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream stat(task.path() / "stat");
    const std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    if (content.rfind(')') == std::string::npos) continue;
    std::istringstream fields(content.substr(content.rfind(')') + 2));
    std::string field;
    unsigned long utime = 0;
    unsigned long stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stoul(field);
      if (i == 15) stime = std::stoul(field);
    }
    total.cpu_seconds += static_cast<double>(utime + stime) / static_cast<double>(ticks);
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.find("ctxt_switches:") != std::string::npos)
        total.switches += std::stol(line.substr(line.find(':') + 1));
    }
  }
  return total;
}

}  // namespace tvg::bench
