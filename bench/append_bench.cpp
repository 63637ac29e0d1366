// Appending one application to a 1 GiB sparse answer file against appending
// it to an empty one. The append search reads only the last 128 bytes (at the
// open, and again under the lock at the first write-out), so the two should
// cost the same. Prints the mean time of open_for_append, of the whole append
// (open, 23 lines, close with the commit's sync) and the bytes the searches
// read per application.
// Usage: append_bench [directory] (default: the system's temporary directory)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/errors.hpp"
#include "files/channels.hpp"
#include "support/drive_c.hpp"
#include "support/forwarding_file_system.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Passes every call through, counting the bytes read.
class CountingFileSystem final : public tvg::test::ForwardingFileSystem {
 public:
  explicit CountingFileSystem(tvg::FileSystem& real) : ForwardingFileSystem(real) {}
  std::uint64_t bytes_read = 0;

  tvg::HostResult<std::size_t> read(tvg::FileHandle handle, std::span<char> into) override {
    auto result = inner().read(handle, into);
    bytes_read += result.value;
    return result;
  }
};

struct Figures {
  double open_microseconds;
  double append_microseconds;
  double bytes_read_per_open;
};

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Appends `rounds` applications to `name`, cutting the file back to `length`
// after each (untimed).
Figures measure(const std::string& directory, const std::string& name, off_t length, int rounds) {
  tvg::test::DriveC drive(directory);
  CountingFileSystem file_system(drive.files);
  tvg::FileChannels channels(file_system);
  const std::string answer(40, 'a');
  const std::string path = directory + "/" + name;
  Clock::duration open_total{};
  Clock::duration append_total{};
  for (int round = 0; round < rounds; ++round) {
    const auto start = Clock::now();
    channels.open_for_append(name, 1, -1);
    const auto opened = Clock::now();
    for (int line = 0; line < 19; ++line) channels.write_items(1, {"Label of the question - ", answer});
    channels.write_items(1, {"Postitions Applied for Y = Applying"});
    for (int line = 0; line < 3; ++line) channels.print_line_to(1, "");
    channels.close_all_files();
    const auto closed = Clock::now();
    open_total += opened - start;
    append_total += closed - start;
    if (::truncate(path.c_str(), length) != 0) std::perror("truncate");
  }
  return {microseconds(open_total) / rounds, microseconds(append_total) / rounds,
          static_cast<double>(file_system.bytes_read) / rounds};
}

}  // namespace

int main(int argc, char** argv) {
  // Absolute: the measured file system takes the directory as its working one.
  const std::string base =
      (argc > 1 ? std::filesystem::absolute(argv[1]) : std::filesystem::temp_directory_path()).string();
  std::string directory = base + "/tvg-append-bench-XXXXXX";
  if (::mkdtemp(directory.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  constexpr off_t kGiB = off_t{1} << 30;
  constexpr int kRounds = 200;
  int status = 0;
  try {
    for (const char* file : {"/EMPTY.APP", "/BIG.APP"}) {
      std::FILE* created = std::fopen((directory + file).c_str(), "wb");
      if (created == nullptr || std::fclose(created) != 0)
        throw std::runtime_error("cannot create the answer files");
    }
    if (::truncate((directory + "/BIG.APP").c_str(), kGiB) != 0)
      throw std::runtime_error("cannot make 1 GiB");

    measure(directory, "EMPTY.APP", 0, 10);  // warm-up
    const Figures small = measure(directory, "EMPTY.APP", 0, kRounds);
    const Figures large = measure(directory, "BIG.APP", kGiB, kRounds);
    std::printf("%d appends of one application (23 lines) each, in %s\n", kRounds, base.c_str());
    std::printf("%-28s %14s %22s %18s\n", "answer file", "open (us)", "whole append (us)", "bytes searched");
    std::printf("%-28s %14.1f %22.1f %18.0f\n", "empty", small.open_microseconds, small.append_microseconds,
                small.bytes_read_per_open);
    std::printf("%-28s %14.1f %22.1f %18.0f\n", "1 GiB sparse", large.open_microseconds,
                large.append_microseconds, large.bytes_read_per_open);
  } catch (const tvg::RuntimeError& error) {
    // A report that stderr cannot take has nowhere else to go.
    (void)std::fprintf(stderr, "append_bench: run-time error %d: %s\n", error.number,
                       std::string(tvg::error_message(error.number)).c_str());
    status = 1;
  } catch (const std::exception& error) {
    (void)std::fprintf(stderr, "append_bench: %s\n", error.what());
    status = 1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  return status;
}
