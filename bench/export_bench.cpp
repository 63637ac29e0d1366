// tvg --export over answer files of 10,000 and 100,000 applications (some
// 7.7 and 77 MB) that the bench makes itself, in the questionnaire's
// layout, with answers of varied length holding commas, double quotes and
// bytes above 7F. Each export runs in a process of its own (this program,
// started again), so that its peak resident memory is the export's alone;
// output goes to /dev/null, the file is in the page cache. Prints MB/s
// (10^6 bytes of the answer file per second, best of three runs) and the
// peak RSS, which stays the same whatever the file's size.
// Usage: export_bench [directory] (default: the system's temporary directory)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/application_texts.hpp"
#include "export/export_files.hpp"
#include "platform/files/export_host.hpp"
#include "runtime/command_line.hpp"

namespace {

using Clock = std::chrono::steady_clock;
namespace texts = tvg::application_texts;

// A small fixed generator, so every run makes the same file.
class Numbers {
 public:
  std::uint32_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  std::size_t below(std::size_t n) { return next() % n; }

 private:
  std::uint64_t state_ = 42;
};

// An answer of up to `longest` bytes as the program writes it: words,
// now and then a comma, a double quote or a byte of the upper half.
std::string answer(Numbers& numbers, std::size_t longest) {
  static const char* const kWords[] = {"Zed",   "BBS",   "(555)",   "yes",    "no",    "courier",
                                       "ANSi",  "1200",  "C++",     "Pascal", "warez", "megs",
                                       "never", "maybe", "Vintage", "Games"};
  std::string text;
  const std::size_t length = numbers.below(longest + 1);
  while (text.size() < length) {
    if (!text.empty()) text += numbers.below(8) == 0 ? ", " : " ";
    text += kWords[numbers.below(std::size(kWords))];
    if (numbers.below(16) == 0) text += '"';
    if (numbers.below(10) == 0) text += static_cast<char>(0x80 + numbers.below(128));
  }
  text.resize(std::min(text.size(), length));
  return text;
}

// Writes `count` applications; returns the file's size.
std::uint64_t make_file(const std::string& path, int count) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot create " + path);
  Numbers numbers;
  std::string record;
  std::uint64_t size = 0;
  for (int i = 0; i < count; ++i) {
    record.clear();
    for (const texts::AnswerLine& line : texts::kAnswerLines) {
      switch (line.kind) {
        case texts::AnswerLine::Kind::labelled:
          record += "\"";
          record += texts::kQuestions[line.field].label;
          record += "\",\"" + answer(numbers, 27) + "\"\r\n";
          break;
        case texts::AnswerLine::Kind::literal:
          record += "\"";
          record += texts::kPositionsLiteral;
          record += "\"\r\n";
          break;
        case texts::AnswerLine::Kind::empty: record += "\r\n"; break;
      }
    }
    if (std::fwrite(record.data(), 1, record.size(), file) != record.size())
      throw std::runtime_error("cannot write " + path);
    size += record.size();
  }
  if (std::fclose(file) != 0) throw std::runtime_error("cannot write " + path);
  return size;
}

struct Run {
  double seconds;
  long peak_rss_kib;
};

// This program again, exporting `path` to /dev/null.
Run export_in_child(const std::string& format, const std::string& path) {
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execl("/proc/self/exe", "export_bench", "--child", format.c_str(), path.c_str(), nullptr);
    _exit(127);
  }
  if (child < 0) throw std::runtime_error("fork failed");
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) throw std::runtime_error("wait4 failed");
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the export failed");
  return {seconds, usage.ru_maxrss};
}

int child_export(const std::string& format_name, const std::string& path) {
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return 2;
  const std::string option = "--export=" + format_name;
  const tvg::ExportFormat format = tvg::parse_command_line({option}).export_format;
  tvg::PosixAnswerFiles files;
  tvg::DescriptorOutput out(null);
  tvg::DescriptorOutput err(STDERR_FILENO);
  return tvg::export_files(format, {path}, files, out, err);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--child") return child_export(argv[2], argv[3]);
  const std::string base = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  std::string directory = base + "/tvg-export-bench-XXXXXX";
  if (::mkdtemp(directory.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  int status = 0;
  try {
    std::printf("%-14s %9s %7s %10s %10s %15s\n", "applications", "MB", "format", "seconds", "MB/s",
                "peak RSS (MB)");
    for (int count : {10000, 100000}) {
      const std::string path = directory + "/TVG.APP";
      const std::uint64_t size = make_file(path, count);
      const double megabytes = static_cast<double>(size) / 1e6;
      for (const char* format : {"csv", "json"}) {
        Run best{1e9, 0};
        for (int round = 0; round < 3; ++round) {
          const Run run = export_in_child(format, path);
          best.seconds = std::min(best.seconds, run.seconds);
          best.peak_rss_kib = std::max(best.peak_rss_kib, run.peak_rss_kib);
        }
        std::printf("%-14d %9.1f %7s %10.3f %10.0f %15.1f\n", count, megabytes, format, best.seconds,
                    megabytes / best.seconds, static_cast<double>(best.peak_rss_kib) / 1024.0);
      }
    }
  } catch (const std::exception& error) {
    (void)std::fprintf(stderr, "export_bench: %s\n", error.what());
    status = 1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  return status;
}
