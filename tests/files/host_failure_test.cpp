// Host failures and the run-time errors they become: every call failed with
// each errno of interest through an injected file system over real files,
// and a read-only answer file for real as an unprivileged user.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cerrno>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.hpp"
#include "files/channels.hpp"
#include "files/failing_file_system.hpp"
#include "files/file_fixture.hpp"
#include "support/drive_c.hpp"
#include "support/file_channels_probe.hpp"
#include "support/temp_dir.hpp"

namespace tvg {
namespace {

using test::Call;
using test::FailingFileSystem;
using test::Injection;
using test::kShortWrite;
using test::read_file;
using test::TempDir;
using test::write_file;

enum class Stage { none, open, output, close };

const char* name_of(Stage stage) {
  switch (stage) {
    case Stage::none: return "none";
    case Stage::open: return "open";
    case Stage::output: return "output";
    case Stage::close: return "close";
  }
  return "?";
}

struct FailureCase {
  const char* what;
  bool file_present;
  std::vector<Injection> injections;
  Stage stage;
  int expected;
  bool open_after = false;  // channel 1 still open after the error
  // What the file holds afterwards: as before the application, the whole
  // application (the close failed after the commit), the old bytes up to the
  // end mark (the mark could not be put back), or anything.
  enum class After { as_before, committed, cut_at_mark, unchecked } after = After::as_before;
};

using After = FailureCase::After;

// The present file: 100 old bytes, the end mark, 60 more. The application is
// one 600-byte line, so one write-out happens during the output and one at
// the close. The calls, in order: open, stat, seek, read, seek; at the first
// write-out lock, stat, seek, read, seek, write; at the close write, sync,
// unlock, close. An undo adds stat, seek, write, truncate, sync.
TEST(HostFailures, MapToTheirRunTimeErrorsAndLeaveTheFileAsItWas) {
  const FailureCase cases[] = {
      {"directory part not a directory", true, {{Call::open_read_write, ENOTDIR}}, Stage::open, 76},
      {"a directory", true, {{Call::open_read_write, EISDIR}}, Stage::open, 75},
      {"not a regular file", true, {{Call::open_read_write, kNotRegularFile}}, Stage::open, 75},
      {"no free handle", true, {{Call::open_read_write, EMFILE}}, Stage::open, 75},
      {"no free handle in the system", true, {{Call::open_read_write, ENFILE}}, Stage::open, 75},
      {"link loop", true, {{Call::open_read_write, ELOOP}}, Stage::open, 75},
      {"write-protected medium", true, {{Call::open_read_write, EROFS}}, Stage::open, 70},
      {"lock conflict", true, {{Call::open_read_write, EAGAIN}}, Stage::open, 70},
      {"no such unit", true, {{Call::open_read_write, ENXIO}}, Stage::open, 68},
      {"no such device", true, {{Call::open_read_write, ENODEV}}, Stage::open, 68},
      {"drive not ready", true, {{Call::open_read_write, ENOMEDIUM}}, Stage::open, 71},
      {"unrecognised medium", true, {{Call::open_read_write, EMEDIUMTYPE}}, Stage::open, 72},
      {"medium error at the open", true, {{Call::open_read_write, EIO}}, Stage::open, 57},
      {"refused, writing alone allowed", true, {{Call::open_read_write, EACCES}}, Stage::open, 75},
      {"refused, writing alone refused",
       true,
       {{Call::open_read_write, EPERM}, {Call::open_write_only, EPERM}},
       Stage::open,
       75},
      {"in use by another program",
       true,
       {{Call::open_read_write, ETXTBSY}, {Call::open_write_only, ETXTBSY}},
       Stage::open,
       70},
      {"refused, and writing alone meets a lock",
       true,
       {{Call::open_read_write, EACCES}, {Call::open_write_only, EAGAIN}},
       Stage::open,
       70},
      {"stat fails", true, {{Call::stat, EIO}}, Stage::open, 57},
      {"stat fails otherwise", true, {{Call::stat, EOVERFLOW}}, Stage::open, 75},
      {"seek to the search fails", true, {{Call::seek, EINVAL}}, Stage::open, 63, true},
      {"seek to the append position fails", true, {{Call::seek, EOVERFLOW, 2}}, Stage::open, 63, true},
      {"unreadable medium", true, {{Call::read, EIO}}, Stage::open, 72},
      {"lock conflict while reading", true, {{Call::read, EAGAIN}}, Stage::open, 70},
      {"read fails", true, {{Call::read, EINVAL}}, Stage::open, 75},

      {"directory part missing", false, {{Call::create, ENOENT}}, Stage::open, 76},
      {"directory part a file", false, {{Call::create, ENOTDIR}}, Stage::open, 76},
      {"no room to create", false, {{Call::create, ENOSPC}}, Stage::open, 61},
      {"quota reached at create", false, {{Call::create, EDQUOT}}, Stage::open, 61},
      {"creation refused", false, {{Call::create, EACCES}}, Stage::open, 75},
      {"creation on a write-protected medium", false, {{Call::create, EROFS}}, Stage::open, 70},
      {"medium error at create", false, {{Call::create, EIO}}, Stage::open, 57},
      {"second open after the create refused", false, {{Call::open_read_write, EACCES, 2}}, Stage::open, 75},

      {"disk full at a write-out", true, {{Call::write, ENOSPC}}, Stage::output, 61},
      {"file too large at a write-out", true, {{Call::write, EFBIG}}, Stage::output, 61},
      {"quota at a write-out", true, {{Call::write, EDQUOT}}, Stage::output, 61},
      {"short write-out", true, {{Call::write, kShortWrite}}, Stage::output, 61},
      {"write fault at a write-out", true, {{Call::write, EIO}}, Stage::output, 25, true},
      {"lock conflict at a write-out", true, {{Call::write, EAGAIN}}, Stage::output, 70, true},
      {"write-out fails", true, {{Call::write, EINVAL}}, Stage::output, 75, true},
      {"no lock to be had", true, {{Call::lock, ENOLCK}}, Stage::output, 75, true},
      {"lock refused", true, {{Call::lock, EBADF}}, Stage::output, 75, true},
      {"stat under the lock fails", true, {{Call::stat, EIO, 2}}, Stage::output, 57, true},
      {"unreadable medium under the lock", true, {{Call::read, EIO, 2}}, Stage::output, 72, true},
      {"seek under the lock fails", true, {{Call::seek, EINVAL, 3}}, Stage::output, 63, true},
      {"the end mark cannot be put back after a short write-out",
       true,
       {{Call::write, kShortWrite}, {Call::write, EIO, 2}},
       Stage::output,
       61,
       false,
       After::cut_at_mark},
      {"unit gone at a write-out", true, {{Call::write, ENXIO}}, Stage::output, 68, true},

      {"disk full at the close's write-out", true, {{Call::write, ENOSPC, 2}}, Stage::close, 61},
      {"short write-out at the close", true, {{Call::write, kShortWrite, 2}}, Stage::close, 61},
      {"write fault at the close", true, {{Call::write, EIO, 2}}, Stage::close, 25},
      {"write-out refused at the close", true, {{Call::write, EPERM, 2}}, Stage::close, 75},
      {"disk full at sync", true, {{Call::sync, ENOSPC}}, Stage::close, 61},
      {"quota at sync", true, {{Call::sync, EDQUOT}}, Stage::close, 61},
      {"write fault at sync", true, {{Call::sync, EIO}}, Stage::close, 25},
      {"medium made read-only before sync", true, {{Call::sync, EROFS}}, Stage::close, 70},
      {"sync fails", true, {{Call::sync, EBADF}}, Stage::close, 75},
      {"disk full at close", true, {{Call::close, ENOSPC}}, Stage::close, 61, false, After::committed},
      {"quota at close", true, {{Call::close, EDQUOT}}, Stage::close, 61, false, After::committed},
      {"write fault at close", true, {{Call::close, EIO}}, Stage::close, 25, false, After::committed},
      {"close refused", true, {{Call::close, EBADF}}, Stage::close, 75, false, After::committed},
      {"created file, disk full at sync", false, {{Call::sync, ENOSPC}}, Stage::close, 61},
      {"the end mark cannot be put back at the close",
       true,
       {{Call::sync, ENOSPC}, {Call::write, EIO, 3}},
       Stage::close,
       61,
       false,
       After::cut_at_mark},
      {"the undo fails too",
       true,
       {{Call::sync, ENOSPC}, {Call::truncate, EIO}, {Call::write, EIO, 3}},
       Stage::close,
       61,
       false,
       After::unchecked},
  };
  const std::string before = std::string(100, 'o') + "\x1A" + std::string(60, 't');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.file_present) write_file(dir / "TVG.APP", before);
    test::DriveC drive(dir.path());
    FailingFileSystem file_system(drive.files, c.injections);
    FileChannels channels(file_system);
    Stage stage = Stage::open;
    int error = 0;
    // NOLINTBEGIN(clang-analyzer-deadcode.DeadStores): each stage is read in the catch when
    // the call after it throws; the analyser does not follow exceptions.
    try {
      channels.open_for_append("TVG.APP", 1, -1);
      stage = Stage::output;
      channels.print_line_to(1, std::string(598, 'n'));
      stage = Stage::close;
      channels.close_all_files();
      stage = Stage::none;
    } catch (const RuntimeError& raised) {
      error = raised.number;
    }
    // NOLINTEND(clang-analyzer-deadcode.DeadStores)
    EXPECT_EQ(name_of(stage), name_of(c.stage));
    EXPECT_EQ(error, c.expected);
    EXPECT_EQ(test::is_open(channels, 1), c.open_after);
    // What stays open closes cleanly once the failures are spent.
    EXPECT_NO_THROW(channels.close_all_files());
    if (c.after == After::unchecked) continue;
    if (c.after == After::committed) {
      EXPECT_EQ(read_file(dir / "TVG.APP"), before.substr(0, 100) + std::string(598, 'n') + "\r\n");
      continue;
    }
    if (c.after == After::cut_at_mark) {
      EXPECT_EQ(read_file(dir / "TVG.APP"), before.substr(0, 100));
      continue;
    }
    const bool never_created =
        !c.file_present && c.stage == Stage::open && c.injections[0].call == Call::create;
    const std::optional<std::string> expected = c.file_present  ? std::optional(before)
                                                : never_created ? std::nullopt
                                                                : std::optional(std::string());
    EXPECT_EQ(read_file(dir / "TVG.APP"), expected);
  }
}

TEST(HostFailures, TheUndoLeavesBytesAppendedByAnotherProgram) {
  TempDir dir;
  const std::string before = std::string(100, 'o') + "\x1A" + std::string(60, 't');
  write_file(dir / "TVG.APP", before);
  test::DriveC drive(dir.path());
  FailingFileSystem file_system(drive.files, {{Call::write, ENOSPC, 2, /*write_stores_half=*/false}});
  FileChannels channels(file_system);
  channels.open_for_append("TVG.APP", 1, -1);
  channels.print_line_to(1, std::string(598, 'n'));  // 512 bytes reach the file at offset 100
  {
    const int other = ::open((dir / "TVG.APP").c_str(), O_WRONLY | O_APPEND);
    // cppcheck-suppress resourceLeak ; the assertion returns only when the open failed
    ASSERT_NE(other, -1);
    const ssize_t written = ::write(other, "LATE", 4);
    ::close(other);
    ASSERT_EQ(written, 4);
  }
  try {
    channels.close_all_files();
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number, 61);
  }
  // The old tail is back; what lies beyond it was appended after our bytes,
  // so the file is not cut short.
  EXPECT_EQ(read_file(dir / "TVG.APP"), before + std::string(512 - 61, 'n') + "LATE");
}

// Root ignores permissions, so the child drops to an unprivileged user.
struct PermissionCase {
  const char* what;
  std::optional<mode_t> file_mode;  // nothing: the file is absent
  mode_t directory_mode;
  int expected;
};

TEST(HostFailures, ARefusedAnswerFileIsAccessErrorForReal) {
  const PermissionCase cases[] = {
      {"read-only file", 0444, 0755, 75},
      {"write-only file", 0222, 0755, 75},
      {"no rights at all", 0000, 0755, 75},
      {"directory refuses a new file", std::nullopt, 0555, 75},
      {"directory cannot be searched", 0644, 0666, 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir top;
    // The unprivileged user must reach D, so that only D's and the file's
    // modes refuse it.
    ASSERT_EQ(::chmod(top.path().c_str(), 0755), 0);
    const std::string dir = top / "D";
    std::filesystem::create_directory(dir);
    if (c.file_mode) {
      write_file(dir + "/TVG.APP", "OLD\x1A");
      ASSERT_EQ(::chmod((dir + "/TVG.APP").c_str(), *c.file_mode), 0);
    }
    ASSERT_EQ(::chmod(dir.c_str(), c.directory_mode), 0);
    const int status = test::run_in_child([&] {
      if (!test::drop_root_in_child()) return 253;
      test::DriveC drive(top.path());
      FileChannels channels(drive.files);
      channels.open_for_append("D\\TVG.APP", 1, -1);
      return 0;
    });
    ::chmod(dir.c_str(), 0755);
    if (status == 253) GTEST_SKIP() << "cannot switch to an unprivileged user";
    EXPECT_EQ(status, c.expected);
    ::chmod((dir + "/TVG.APP").c_str(), 0644);
    EXPECT_EQ(read_file(dir + "/TVG.APP"),
              c.file_mode ? std::optional<std::string>("OLD\x1A") : std::nullopt);
  }
}

}  // namespace
}  // namespace tvg
