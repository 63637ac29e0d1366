// A medium that fills while the answer file is written, for real: a child
// with a low RLIMIT_FSIZE (and SIGXFSZ ignored, as the program does) writes an
// application. The write that crosses the limit is "Disk full", and the file
// must be byte for byte as it was at the open.
#include <sys/resource.h>

#include <gtest/gtest.h>
#include <csignal>

#include <optional>
#include <string>

#include "base/errors.hpp"
#include "files/channels.hpp"
#include "files/file_fixture.hpp"
#include "support/drive_c.hpp"
#include "support/file_channels_probe.hpp"
#include "support/temp_dir.hpp"

namespace tvg {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// The child's exit status tells where the error came: during the output
// calls, or at the close.
constexpr int kAtClose = 100;

struct DiskFullCase {
  const char* what;
  std::optional<std::string> before;  // nothing: the file is absent
  rlim_t file_size_limit;
  std::size_t output_length;
  int expected_status;
};

TEST(DiskFull, LeavesTheFileAsItWasAtTheOpen) {
  // 250 old bytes, the end mark, 49 more: the output overwrites the mark on.
  const std::string marked = std::string(250, 'o') + "\x1A" + std::string(49, 't');
  const DiskFullCase cases[] = {
      {"new file, at the first write-out", std::nullopt, 100, 600, 61},
      {"new file, at the close", std::nullopt, 100, 300, 61 + kAtClose},
      {"end mark overwritten, at the first write-out", marked, 400, 600, 61},
      {"end mark overwritten, at the close", marked, 400, 200, 61 + kAtClose},
      {"after an earlier write-out succeeded", marked, 1000, 1100, 61},
      {"the close's write-out after earlier ones succeeded", marked, 1000, 1000, 61 + kAtClose},
      {"within the old length: the limit is never crossed", marked, 300, 40, 0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.before) write_file(dir / "TVG.APP", *c.before);
    const int status = test::run_in_child([&] {
      if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) return 250;
      const rlimit limit{c.file_size_limit, c.file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 251;
      test::DriveC drive(dir.path());
      FileChannels channels(drive.files);
      channels.open_for_append("TVG.APP", 1, -1);
      std::string line(c.output_length - 2, 'n');
      channels.print_line_to(1, line);
      try {
        channels.close_all_files();
      } catch (const RuntimeError& error) {
        if (test::is_open(channels, 1)) return 252;  // released before the error
        return kAtClose + error.number;
      }
      return 0;
    });
    EXPECT_EQ(status, c.expected_status) << c.what;
    if (c.expected_status == 0) {
      const std::string expected = marked.substr(0, 250) + std::string(c.output_length - 2, 'n') + "\r\n" +
                                   marked.substr(250 + c.output_length);
      EXPECT_EQ(read_file(dir / "TVG.APP"), expected) << c.what;
    } else {
      EXPECT_EQ(read_file(dir / "TVG.APP"), c.before.value_or("")) << c.what;
    }
  }
}

}  // namespace
}  // namespace tvg
