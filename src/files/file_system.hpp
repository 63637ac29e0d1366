// The host file system as the file channels see it: a few calls on complete
// paths ("C:\TVG.APP") and on open handles, each failure carried as an errno
// value, plus the lock and the crash undo that keep a burst of writes whole.
// The real one is platform/files/posix_file_system; tests wrap it to fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tvg {

using FileHandle = int;

// Reported in place of an errno when a name denotes something other than a
// regular file (a directory, FIFO, device or socket).
inline constexpr int kNotRegularFile = -1;

// The result of a call that yields a value: `error` is 0 on success, else an
// errno value or kNotRegularFile.
template <typename T>
struct HostResult {
  T value{};
  int error = 0;
};

struct FileInfo {
  bool regular = false;
  std::uint64_t size = 0;
  // Which file it is, and how many names it has (0 once removed).
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t links = 0;
};

// Whether `named` (what a path names now) is the open file `open`, and that
// file still has a name.
constexpr bool names_the_file(const FileInfo& named, const FileInfo& open) noexcept {
  return named.device == open.device && named.inode == open.inode && open.links > 0;
}

// What puts a file back when the process dies in the middle of a burst of
// writes: the old bytes from `position` (where the writes began) to `length`
// (the file's length before them) go back, and the file is cut to `length`;
// if they cannot go back, it is cut to `position`. The file is cut only
// while it ends at or before `reach`, the furthest the writes can get.
struct CrashUndo {
  std::uint64_t position = 0;
  std::uint64_t length = 0;
  std::span<const char> old_bytes;  // at most kCrashUndoBytes
  std::uint64_t reach = 0;
};
inline constexpr std::size_t kCrashUndoBytes = 128;

// The undo's one rule, for a file that still ends where a burst's writes
// ended: once the old bytes from the append position on are put back, the
// file is cut to its old length when it is longer; when they could not be
// put back, it is cut at the append position, so that no fragment of the
// burst stays. nullopt: no cut. Safe in a signal handler.
constexpr std::optional<std::uint64_t> undo_cut(bool put_back, std::uint64_t size, std::uint64_t position,
                                                std::uint64_t length) noexcept {
  if (!put_back) return position;
  if (size > length) return length;
  return std::nullopt;
}

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing regular file for reading and writing, with no lock and
  // no sharing restriction, at offset 0. Never blocks (a FIFO is refused).
  virtual HostResult<FileHandle> open_read_write(std::string_view path) = 0;
  // Opens an existing regular file for writing alone.
  virtual HostResult<FileHandle> open_write_only(std::string_view path) = 0;
  // Creates the file empty if it is absent, and closes it again.
  virtual int create(std::string_view path) = 0;

  virtual HostResult<FileInfo> stat(FileHandle handle) = 0;
  // What `path` names now, following symbolic links.
  virtual HostResult<FileInfo> stat_path(std::string_view path) = 0;
  // Reads at the file position until `into` is full or the file ends; the
  // value is the count read.
  virtual HostResult<std::size_t> read(FileHandle handle, std::span<char> into) = 0;
  // Writes at the file position; the value is the count stored, which is
  // less than bytes.size() after a failure part of the way or a short write.
  virtual HostResult<std::size_t> write(FileHandle handle, std::span<const char> bytes) = 0;
  virtual int seek(FileHandle handle, std::uint64_t offset) = 0;
  // Makes what was written reach the medium.
  virtual int sync(FileHandle handle) = 0;
  virtual int truncate(FileHandle handle, std::uint64_t length) = 0;
  // Releases the handle whatever the result, and its lock with it.
  virtual int close(FileHandle handle) = 0;

  // An exclusive advisory lock on the open file, shared by every handle of
  // the same open. While another holder has it the call waits, using no
  // CPU; a signal that ends the run ends the wait: the call then throws it
  // (TerminationSignal) without the lock.
  virtual int lock(FileHandle handle) = 0;
  virtual int unlock(FileHandle handle) = 0;

  // From now until disarm_crash_undo, a fatal signal applies `undo` to the
  // file before the process dies. Called again before each write of the
  // burst, with the reach that write can get to.
  virtual void arm_crash_undo(FileHandle handle, const CrashUndo& undo) = 0;
  virtual void disarm_crash_undo(FileHandle handle) = 0;
};

}  // namespace tvg
