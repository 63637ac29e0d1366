// The host side of the file system: how complete paths become host paths,
// and what an opened handle is like.
#include "platform/files/posix_file_system.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cerrno>

#include <optional>
#include <string>
#include <system_error>

#include "files/file_fixture.hpp"
#include "support/drive_c.hpp"
#include "support/temp_dir.hpp"

namespace tvg {
namespace {

TEST(HostPath, MapsDriveCOntoTheRootDirectoryAndNothingAbove) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"C:\\TVG.APP", "TVG.APP"},
      {"C:\\DIR\\SUB\\TVG.APP", "DIR/SUB/TVG.APP"},
      {"C:/DIR\\F", "DIR/F"},
      {"C:\\", "."},
      {"C:", "."},
      {"C:\\DIR\\", "DIR/"},
      {"C:\\A\\\\B", "A/B"},
      {"D:\\TVG.APP", std::nullopt},
      {"c:\\TVG.APP", std::nullopt},  // complete paths are upper-case
      {"C:\\..\\X", std::nullopt},
      {"C:\\A\\.\\B", std::nullopt},
      {"TVG.APP", std::nullopt},
  };
  for (const auto& [complete, host] : cases) {
    EXPECT_EQ(host_path_of(complete), host) << complete;
  }
}

TEST(PosixFileSystem, OpensBlockingDescriptorsThatChildProgramsDoNotInherit) {
  test::TempDir dir;
  test::write_file(dir / "TVG.APP", "x");
  test::DriveC drive(dir.path());
  for (auto opened :
       {drive.files.open_read_write("C:\\TVG.APP"), drive.files.open_write_only("C:\\TVG.APP")}) {
    ASSERT_EQ(opened.error, 0);
    EXPECT_TRUE(::fcntl(opened.value, F_GETFD) & FD_CLOEXEC);
    EXPECT_FALSE(::fcntl(opened.value, F_GETFL) & O_NONBLOCK);
    EXPECT_EQ(drive.files.close(opened.value), 0);
  }
}

TEST(PosixFileSystem, RefusesPathsOffDriveCAndReportsHostErrors) {
  test::TempDir dir;
  test::DriveC drive(dir.path());
  EXPECT_EQ(drive.files.open_read_write("D:\\TVG.APP").error, ENODEV);
  EXPECT_EQ(drive.files.create("C:\\..\\TVG.APP"), ENODEV);
  EXPECT_EQ(drive.files.open_read_write("C:\\TVG.APP").error, ENOENT);
  EXPECT_EQ(drive.files.create("C:\\NO\\TVG.APP"), ENOENT);
  EXPECT_EQ(drive.files.open_read_write("C:\\").error, kNotRegularFile);
  EXPECT_THROW(test::WorkingDirectory(dir / "missing"), std::system_error);
}

// fsync is refused with EINVAL by what cannot be synced (a pipe here, some
// file systems elsewhere): there is nothing more to make durable, so the
// commit goes on. A real failure is still reported.
TEST(PosixFileSystem, SyncOfWhatCannotBeSyncedSucceedsAndRealFailuresShow) {
  test::TempDir dir;
  test::DriveC drive(dir.path());
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_EQ(drive.files.sync(ends[1]), 0);
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_EQ(drive.files.sync(ends[1]), EBADF);
}

}  // namespace
}  // namespace tvg
