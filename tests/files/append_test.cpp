// open_for_append on real files in a temporary directory: where the new
// output lands, the order of the open's checks, and names that are not
// regular files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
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

using test::error_of;
using test::read_file;
using test::TempDir;
using test::write_file;

struct AppendCase {
  const char* what;
  std::optional<std::string> before;  // nothing: the file is absent
  std::string after;                  // once "NEW" CR LF is printed and the channel closed
};

TEST(AppendPosition, NewOutputGoesAtTheFirstEndMarkOfTheLast128BytesOrAtTheEnd) {
  const std::string a128(128, 'a');
  const AppendCase cases[] = {
      {"absent file", std::nullopt, "NEW\r\n"},
      {"empty file", "", "NEW\r\n"},
      {"ends in 1A", "OLD\x1A", "OLDNEW\r\n"},
      {"1A followed by more old bytes than the output",
       "OLD\x1A"
       "0123456789",
       "OLDNEW\r\n456789"},
      {"only 1A at n-129", "\x1A" + a128, "\x1A" + a128 + "NEW\r\n"},
      {"1A at n-128", "b\x1A" + a128.substr(1), "bNEW\r\n" + a128.substr(5)},
      {"several 1A: the lowest", "x\x1Ay\x1Az", "xNEW\r\n"},
      {"1A far back only", "\x1A" + std::string(300, 'c'), "\x1A" + std::string(300, 'c') + "NEW\r\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.before) write_file(dir / "TVG.APP", *c.before);
    test::DriveC drive(dir.path());
    FileChannels channels(drive.files);
    channels.open_for_append("TVG.APP", 1, -1);
    EXPECT_EQ(read_file(dir / "TVG.APP"), c.before.value_or("")) << c.what << ": the open changed the file";
    channels.print_line_to(1, "NEW");
    channels.close_all_files();
    EXPECT_EQ(read_file(dir / "TVG.APP"), c.after) << c.what;
  }
}

TEST(AppendPosition, ReadsOnlyTheLast128BytesOfALargeFile) {
  TempDir dir;
  // A 1A early in a sparse file with a hole after it: only the end is read.
  {
    write_file(dir / "TVG.APP", "\x1A");
    ASSERT_EQ(::truncate((dir / "TVG.APP").c_str(), 1 << 20), 0);
  }
  test::DriveC drive(dir.path());
  FileChannels channels(drive.files);
  channels.open_for_append("TVG.APP", 1, -1);
  channels.print_line_to(1, "NEW");
  channels.close_all_files();
  const auto after = read_file(dir / "TVG.APP");
  if (!after) FAIL() << "TVG.APP not readable";
  EXPECT_EQ(after->size(), (1u << 20) + 5);
  EXPECT_EQ(after->substr(1 << 20), "NEW\r\n");
}

struct OrderCase {
  const char* name;
  int channel;
  int record_length;
  int expected;
};

// Channel 1 is open on OTHER.APP throughout; nothing else may appear.
TEST(OpenForAppend, ChecksRunInOrderAndCreateNothingWhenTheyFail) {
  const OrderCase cases[] = {
      {"", 0, 0, 52},            // empty name before everything
      {"A|B", 0, 0, 64},         // name check before the channel check
      {"D:TVG.APP", 0, -1, 68},  // a drive without a current directory, at the name check
      {"TVG.*", 1, -1, 64},      // wildcard before "already open"
      {"TVG.APP", 0, -1, 52},
      {"TVG.APP", 256, -1, 52},
      {"TVG.APP", -1, -1, 52},
      {"TVG.APP", 1, -1, 55},  // the channel is open
      {"TVG.APP", 2, 0, 5},
      {"TVG.APP", 2, -2, 5},
      {"TVG.APP", 2, 32768, 5},
      {"LPT1:", 0, -1, 52},  // the channel before the device
      {"LPT1:", 1, -1, 55},
      {"LPT1:", 2, 0, 5},
      {"lpt1:x", 2, -1, 68},
      {"D:\\TVG.APP", 0, -1, 52},  // an absolute name on D: fails only when opened
      {"D:\\TVG.APP", 2, -1, 68},
      {"OTHER.APP", 2, -1, 55},  // the same complete path
      {"other.app", 2, -1, 55},
      {"C:\\OTHER.APP", 2, -1, 55},
      {".\\X\\..\\OTHER.APP", 2, -1, 55},
      {"MISSING\\TVG.APP", 2, -1, 76},
      {"D?R\\TVG.APP", 2, -1, 76},  // a wildcard in a directory reaches the host
  };
  TempDir dir;
  test::DriveC drive(dir.path());
  FileChannels channels(drive.files);
  channels.open_for_append("OTHER.APP", 1, -1);
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { channels.open_for_append(c.name, c.channel, c.record_length); }), c.expected)
        << c.name << " on channel " << c.channel << " with record length " << c.record_length;
  }
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
  EXPECT_TRUE(test::is_open(channels, 1));
  EXPECT_FALSE(test::is_open(channels, 2));
}

TEST(OpenForAppend, TwoChannelsOnDifferentFilesAndTheFirstUnchangedByARefusal) {
  TempDir dir;
  test::DriveC drive(dir.path());
  FileChannels channels(drive.files);
  channels.open_for_append("TVG.APP", 1, -1);
  channels.print_line_to(1, "ONE");
  EXPECT_EQ(error_of([&] { channels.open_for_append("tvg.app", 2, -1); }), 55);
  EXPECT_EQ(error_of([&] { channels.open_for_append("B.APP", 1, -1); }), 55);
  channels.open_for_append("B.APP", 255, 1);
  channels.print_line_to(255, "TWO");
  channels.print_line_to(1, "THREE");
  channels.close_all_files();
  EXPECT_EQ(read_file(dir / "TVG.APP"), "ONE\r\nTHREE\r\n");
  EXPECT_EQ(read_file(dir / "B.APP"), "TWO\r\n");
}

TEST(OpenForAppend, LowerCaseNamesOpenTheUpperCaseHostFile) {
  TempDir dir;
  write_file(dir / "tvg.app", "lower");
  test::DriveC drive(dir.path());
  FileChannels channels(drive.files);
  channels.open_for_append("tvg.app", 1, -1);
  channels.print_line_to(1, "X");
  channels.close_all_files();
  EXPECT_EQ(read_file(dir / "TVG.APP"), "X\r\n");
  EXPECT_EQ(read_file(dir / "tvg.app"), "lower");
}

TEST(OpenForAppend, OpensInSubdirectories) {
  TempDir dir;
  std::filesystem::create_directory(dir / "DIR");
  test::DriveC drive(dir.path());
  FileChannels channels(drive.files);
  channels.open_for_append("dir\\sub\\..\\tvg.app", 1, -1);
  channels.print_line_to(1, "X");
  channels.close_all_files();
  EXPECT_EQ(read_file(dir / "DIR/TVG.APP"), "X\r\n");
}

// Each setup puts something under the name TVG.APP. The open runs in a child
// so that a FIFO that blocked it would show as a timeout, not a hung test.
struct NotAFileCase {
  const char* what;
  void (*make)(const std::string& path);
  int expected;
};

TEST(OpenForAppend, RefusesWhatIsNotARegularFileWithoutBlocking) {
  const NotAFileCase cases[] = {
      {"directory", [](const std::string& p) { std::filesystem::create_directory(p); }, 75},
      {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, 75},
      {"link to a device", [](const std::string& p) { std::filesystem::create_symlink("/dev/null", p); }, 75},
      {"link to a directory", [](const std::string& p) { std::filesystem::create_symlink(".", p); }, 75},
      {"link to a FIFO",
       [](const std::string& p) {
         ASSERT_EQ(::mkfifo((p + ".FIFO").c_str(), 0644), 0);
         std::filesystem::create_symlink(p + ".FIFO", p);
       },
       75},
  };
  for (const auto& c : cases) {
    TempDir dir;
    c.make(dir / "TVG.APP");
    const int status = test::run_in_child(
        [&] {
          test::DriveC drive(dir.path());
          FileChannels channels(drive.files);
          channels.open_for_append("TVG.APP", 1, -1);
          return 0;
        },
        10);
    EXPECT_EQ(status, c.expected) << c.what;
  }
}

TEST(OpenForAppend, FollowsSymbolicLinksToFiles) {
  TempDir dir;
  write_file(dir / "REAL.TXT", "OLD\x1A");
  std::filesystem::create_symlink("REAL.TXT", dir / "TVG.APP");
  std::filesystem::create_symlink("NEW.TXT", dir / "DANGLING.APP");
  test::DriveC drive(dir.path());
  FileChannels channels(drive.files);
  channels.open_for_append("TVG.APP", 1, -1);
  channels.open_for_append("DANGLING.APP", 2, -1);  // created where the link points
  channels.print_line_to(1, "X");
  channels.print_line_to(2, "Y");
  channels.close_all_files();
  EXPECT_EQ(read_file(dir / "REAL.TXT"), "OLDX\r\n");
  EXPECT_EQ(read_file(dir / "NEW.TXT"), "Y\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "TVG.APP"));
}

TEST(OpenForAppend, NamesTheRootOrATrailingSeparatorRefused) {
  TempDir dir;
  write_file(dir / "TVG.APP", "keep");
  test::DriveC drive(dir.path());
  FileChannels channels(drive.files);
  EXPECT_EQ(error_of([&] { channels.open_for_append("C:", 1, -1); }), 75);
  EXPECT_EQ(error_of([&] { channels.open_for_append("\\", 1, -1); }), 75);
  EXPECT_EQ(error_of([&] { channels.open_for_append("TVG.APP\\", 1, -1); }), 76);
  EXPECT_FALSE(test::is_open(channels, 1));
  EXPECT_EQ(read_file(dir / "TVG.APP"), "keep");
}

}  // namespace
}  // namespace tvg
