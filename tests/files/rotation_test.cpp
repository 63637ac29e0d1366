// The name checked under the burst's lock: a file removed, renamed away
// (with or without a new one in its place), replaced or cut short between
// the open and the first write-out gets nothing, and the record goes to the
// file the name names then, found and undone there like any other; a name
// that keeps changing, or a fresh open that fails, is reported at the
// write-out.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cerrno>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "files/channels.hpp"
#include "files/failing_file_system.hpp"
#include "files/file_fixture.hpp"
#include "support/drive_c.hpp"
#include "support/file_channels_probe.hpp"
#include "support/temp_dir.hpp"

namespace tvg {
namespace {

using test::Call;
using test::error_of;
using test::FailingFileSystem;
using test::read_file;
using test::TempDir;
using test::write_file;

namespace fs = std::filesystem;

// Runs `change` on the directory each time a lock is taken, before the name
// is looked at: what another program does while an applicant answers.
class ChangingFileSystem final : public test::ForwardingFileSystem {
 public:
  ChangingFileSystem(FileSystem& real, std::function<void()> change)
      : ForwardingFileSystem(real), change_(std::move(change)) {}
  int lock(FileHandle handle) override {
    const int error = inner().lock(handle);
    ++locks;
    if (change_) change_();
    return error;
  }
  int locks = 0;

 private:
  std::function<void()> change_;
};

struct RotationCase {
  const char* what;
  std::function<void(const fs::path& dir)> change;  // between the open and the first write-out
  std::optional<std::string> named_before;          // what TVG.APP holds after the change
  const char* moved_to;                             // the old file's new name, or nullptr
};

// The record written after the change lands in what TVG.APP names then,
// after what that file held; the old file keeps what it had.
TEST(Rotation, TheRecordGoesToTheFileTheNameNamesAtTheBurst) {
  const std::string old_bytes = "OLD\r\n";
  const RotationCase cases[] = {
      {"removed", [](const fs::path& dir) { fs::remove(dir / "TVG.APP"); }, std::nullopt, nullptr},
      {"removed and created again",
       [](const fs::path& dir) {
         fs::remove(dir / "TVG.APP");
         write_file(dir / "TVG.APP", "");
       },
       "", nullptr},
      {"replaced by a copy renamed over it",
       [](const fs::path& dir) {
         write_file(dir / "TVG.APP.new", "NEW\r\n\x1A");
         fs::rename(dir / "TVG.APP.new", dir / "TVG.APP");
       },
       "NEW\r\n", nullptr},
      {"moved away", [](const fs::path& dir) { fs::rename(dir / "TVG.APP", dir / "TVG.APP.1"); },
       std::nullopt, "TVG.APP.1"},
      {"moved away and created again",
       [](const fs::path& dir) {
         fs::rename(dir / "TVG.APP", dir / "TVG.APP.1");
         write_file(dir / "TVG.APP", "");
       },
       "", "TVG.APP.1"},
      {"cut to nothing", [](const fs::path& dir) { fs::resize_file(dir / "TVG.APP", 0); }, "", nullptr},
      {"left alone", [](const fs::path&) {}, old_bytes, nullptr},
  };
  const std::string record = std::string(598, 'r') + "\r\n";  // two write-outs
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / "TVG.APP", old_bytes);
    test::DriveC drive(dir.path());
    FileChannels channels(drive.files);
    channels.open_for_append("TVG.APP", 1, -1);
    c.change(dir.path());
    channels.print_line_to(1, std::string(598, 'r'));
    channels.commit(1);
    channels.close_all_files();
    std::string expected = c.named_before.value_or("");
    expected.resize(std::min(expected.find('\x1A'), expected.size()));
    EXPECT_EQ(read_file(dir / "TVG.APP"), expected + record);
    if (c.moved_to != nullptr) {
      EXPECT_EQ(read_file(dir / c.moved_to), old_bytes);
    }
  }
}

// The name changed again after each fresh open: eight tries, then 75 at the
// write-out; the channel stays open, and nothing of the record is anywhere.
TEST(Rotation, ANameThatKeepsChangingIsAnAccessErrorAfterEightTries) {
  TempDir dir;
  test::DriveC drive(dir.path());
  int renamed = 0;
  ChangingFileSystem file_system(
      drive.files, [&] { fs::rename(dir / "TVG.APP", dir / ("TVG." + std::to_string(++renamed))); });
  FileChannels channels(file_system);
  channels.open_for_append("TVG.APP", 1, -1);
  EXPECT_EQ(error_of([&] { channels.print_line_to(1, std::string(598, 'r')); }), 75);
  EXPECT_EQ(file_system.locks, 9) << "the first lock and eight more after fresh opens";
  EXPECT_TRUE(test::is_open(channels, 1));
  for (int n = 1; n <= renamed; ++n) EXPECT_EQ(read_file(dir / ("TVG." + std::to_string(n))), "");
}

// A fresh open that fails raises what the open would raise for it; the
// burst has written nothing, so nothing needs undoing.
TEST(Rotation, AFailedFreshOpenRaisesWhatTheOpenWould) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& dir)> change;
    std::optional<test::Injection> injection;
    int expected;
  };
  const Case cases[] = {
      {"a directory now bears the name",
       [](const fs::path& dir) {
         fs::remove(dir / "TVG.APP");
         fs::create_directory(dir / "TVG.APP");
       },
       std::nullopt, 75},
      {"no room to create it again", [](const fs::path& dir) { fs::remove(dir / "TVG.APP"); },
       test::Injection{Call::create, ENOSPC}, 61},
      {"the medium fails at the fresh open", [](const fs::path& dir) { fs::remove(dir / "TVG.APP"); },
       test::Injection{Call::open_read_write, EIO, 2}, 57},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / "TVG.APP", "OLD");
    test::DriveC drive(dir.path());
    std::vector<test::Injection> injections;
    if (c.injection) injections.push_back(*c.injection);
    FailingFileSystem file_system(drive.files, injections);
    FileChannels channels(file_system);
    channels.open_for_append("TVG.APP", 1, -1);
    c.change(dir.path());
    EXPECT_EQ(error_of([&] { channels.print_line_to(1, std::string(598, 'r')); }), c.expected);
    EXPECT_NO_THROW(channels.close_all_files());
    if (fs::is_regular_file(dir / "TVG.APP")) {
      EXPECT_EQ(read_file(dir / "TVG.APP"), "");
    }
  }
}

// The undo after a failure in the new file puts that file back, and leaves
// the old one as it was.
TEST(Rotation, AFailureAfterAFreshOpenUndoesTheNewFile) {
  TempDir dir;
  write_file(dir / "TVG.APP", "OLD");
  test::DriveC drive(dir.path());
  FailingFileSystem file_system(drive.files, {{Call::write, ENOSPC, 2}});
  FileChannels channels(file_system);
  channels.open_for_append("TVG.APP", 1, -1);
  fs::rename(dir / "TVG.APP", dir / "TVG.APP.1");
  write_file(dir / "TVG.APP", "NEW\x1A");
  channels.print_line_to(1, std::string(598, 'r'));
  EXPECT_EQ(error_of([&] { channels.commit(1); }), 61);
  EXPECT_EQ(read_file(dir / "TVG.APP"), "NEW\x1A");
  EXPECT_EQ(read_file(dir / "TVG.APP.1"), "OLD");
}

}  // namespace
}  // namespace tvg
