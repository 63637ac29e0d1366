// The channel table: one record per open channel number, holding its host
// handle, output buffer and the state of its burst (locked, where it began,
// what undoes it). The name check is in name_check.cpp, errno sorting in
// host_failures.cpp, and the host calls behind FileSystem (the lock wait and
// the crash undo among them) in platform/.
#include "files/channels.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "base/errors.hpp"
#include "files/append_search.hpp"
#include "files/host_failures.hpp"
#include "files/name_check.hpp"

namespace tvg {
namespace {

constexpr int kMaxRecordLength = 32767;

// How often a burst opens its path afresh when the name keeps changing
// between an open and its lock.
constexpr int kNameAttempts = 8;
// The old bytes a burst may overwrite lie within the searched ones.
static_assert(kAppendSearchLength == kCrashUndoBytes);

bool names_a_channel(int number) {
  return number >= FileChannels::kFirstChannel && number <= FileChannels::kLastChannel;
}

}  // namespace

// Every channel is opened for append, and no line is ever broken in a file,
// so a channel needs neither a mode nor a column.
struct FileChannels::Channel {
  FileHandle file = -1;
  std::string path;
  std::vector<char> buffer;
  std::size_t fill = 0;

  // The burst, from the first write-out to the commit, while the file is
  // locked: where its writes began (the append position), the file's length
  // then, the old bytes from there to that length, and how far its writes
  // reach. Outside a burst written_end equals start.
  bool in_burst = false;
  std::uint64_t start = 0;
  std::uint64_t length_before = 0;
  std::vector<char> old_tail;
  std::uint64_t written_end = 0;
};

FileChannels::FileChannels(FileSystem& file_system) : file_system_(file_system) {}

FileChannels::~FileChannels() {
  for (int number = kFirstChannel; number <= kLastChannel; ++number) {
    if (!channels_[number]) continue;
    undo_writes(*channels_[number]);
    release(number);
  }
}

void FileChannels::open_for_append(std::string_view name, int number, int record_length) {
  const OpenRequest request = checked_request(name, number, record_length);
  OpenedFile opened{};
  if (int error = open_file(request.path, opened)) raise_runtime_error(error);
  add_channel(number, opened.file, request);
  // A failed seek leaves the channel open; a failed read frees it.
  bool read_failed = false;
  if (int error = find_append_position(*channels_[number], opened.length, read_failed)) {
    if (read_failed) release(number);
    raise_runtime_error(error);
  }
}

// The checks before anything is opened, in their order: the name, the
// channel number, the record length, devices, a path already open.
FileChannels::OpenRequest FileChannels::checked_request(std::string_view name, int number,
                                                        int record_length) const {
  if (name.empty()) raise_runtime_error(kBadFileNameOrNumber);
  const bool device = is_device_name(name);
  OpenRequest request;
  if (!device) {
    request.path = complete_path(name);
    if (last_component_has_wildcard(request.path)) raise_runtime_error(kBadFileName);
  }
  if (!names_a_channel(number)) raise_runtime_error(kBadFileNameOrNumber);
  if (channels_[number]) raise_runtime_error(kFileAlreadyOpen);
  if (record_length >= 1 && record_length <= kMaxRecordLength) {
    request.buffer_size = static_cast<std::size_t>(record_length);
  } else if (record_length != -1) {
    raise_runtime_error(kIllegalFunctionCall);
  }
  if (device) raise_runtime_error(kDeviceUnavailable);
  for (const auto& other : channels_) {
    if (other && other->path == request.path) raise_runtime_error(kFileAlreadyOpen);
  }
  // C: is the only drive there is.
  if (request.path.front() != 'C') raise_runtime_error(kDeviceUnavailable);
  return request;
}

// Opens the file for reading and writing, creating it when absent; a refusal
// is told apart from a lock conflict by one try at writing alone. Anything
// but a regular file is refused. Returns 0 or the run-time error.
int FileChannels::open_file(const std::string& path, OpenedFile& opened) {
  auto open = file_system_.open_read_write(path);
  if (means_absent(open.error)) {
    if (int error = file_system_.create(path)) return runtime_error_for(HostCall::create, error);
    open = file_system_.open_read_write(path);
  }
  if (means_access_refused(open.error)) {
    auto probe = file_system_.open_write_only(path);
    if (probe.error == 0) {
      file_system_.close(probe.value);
      return kPathFileAccessError;
    }
    return runtime_error_for(HostCall::open_write_only, probe.error);
  }
  if (open.error) return runtime_error_for(HostCall::open, open.error);
  const FileHandle file = open.value;
  auto info = file_system_.stat(file);
  if (info.error || !info.value.regular) {
    file_system_.close(file);
    return info.error ? runtime_error_for(HostCall::stat, info.error) : kPathFileAccessError;
  }
  opened = {file, info.value.size};
  return 0;
}

// The channel record; without memory for it the file is closed again.
void FileChannels::add_channel(int number, FileHandle file, const OpenRequest& request) {
  try {
    auto channel = std::make_unique<Channel>();
    channel->file = file;
    channel->path = request.path;
    channel->buffer.resize(request.buffer_size);
    channel->old_tail.reserve(kAppendSearchLength);
    channels_[number] = std::move(channel);
  } catch (const std::bad_alloc&) {
    file_system_.close(file);
    raise_runtime_error(kOutOfMemory);
  }
}

void FileChannels::write_items(int number, std::span<const std::string_view> items) {
  checked_for_output(number);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) put(number, ",");
    put(number, "\"");
    put(number, items[i]);
    put(number, "\"");
  }
  put(number, "\r\n");
}

void FileChannels::write_items(int number, std::initializer_list<std::string_view> items) {
  write_items(number, std::span(items.begin(), items.size()));
}

void FileChannels::print_line_to(int number, std::string_view text) {
  checked_for_output(number);
  put(number, text);
  put(number, "\r\n");
}

void FileChannels::commit(int number) {
  checked_for_output(number);
  if (int error = finish_burst(number)) fail_write_out(number, error);
}

void FileChannels::close_all_files() {
  for (int number = kFirstChannel; number <= kLastChannel; ++number) {
    if (channels_[number]) close_one(number);
  }
}

FileChannels::Channel& FileChannels::checked_for_output(int number) {
  if (!names_a_channel(number) || !channels_[number]) raise_runtime_error(kBadFileNameOrNumber);
  return *channels_[number];
}

void FileChannels::put(int number, std::string_view bytes) {
  Channel& channel = *channels_[number];
  for (char byte : bytes) {
    if (channel.fill == channel.buffer.size()) {
      if (int error = write_out(number)) fail_write_out(number, error);
    }
    channel.buffer[channel.fill++] = byte;
  }
}

// The append position of a file of `length` bytes: the first 0x1A among its
// last 128 bytes, else its end. The file position is set there, and the old
// bytes from there on are kept for the undo. Returns 0 or the run-time error;
// `read_failed` tells a failed read from a failed seek.
int FileChannels::find_append_position(Channel& channel, std::uint64_t length, bool& read_failed) {
  read_failed = false;
  std::uint64_t position = 0;
  std::uint64_t searched_to = 0;
  std::array<char, kAppendSearchLength> last_bytes{};
  std::size_t got = 0;
  std::size_t mark = 0;
  if (length > 0) {
    const std::uint64_t from = append_search_start(length);
    if (int error = file_system_.seek(channel.file, from)) return runtime_error_for(HostCall::seek, error);
    auto read = file_system_.read(channel.file,
                                  std::span(last_bytes.data(), static_cast<std::size_t>(length - from)));
    if (read.error) {
      read_failed = true;
      return runtime_error_for(HostCall::read, read.error);
    }
    got = read.value;
    mark = append_mark(std::string_view(last_bytes.data(), got));
    position = from + mark;
    searched_to = from + got;
  }
  channel.start = position;
  channel.written_end = position;
  channel.length_before = searched_to;  // an undo never cuts below it
  channel.old_tail.assign(last_bytes.begin() + mark, last_bytes.begin() + got);
  if (int error = file_system_.seek(channel.file, position)) return runtime_error_for(HostCall::seek, error);
  return 0;
}

// The first write-out of a burst: the lock, then, before any byte goes out,
// the check that the path still names the open file. An application goes
// to the file that the name names when it is committed: one removed,
// renamed away or replaced meanwhile is let go, and the path opened afresh
// (created when absent) and locked in its place, a few times at most if the
// name keeps changing. Then the append position is found afresh under the
// lock, since other runs may have added to the file since the open. A
// signal that ends the run while the lock is awaited frees the channel
// untouched. Returns 0 or the run-time error.
int FileChannels::begin_burst(int number) {
  Channel& channel = *channels_[number];
  for (int reopened = 0;; ++reopened) {
    int error = 0;
    try {
      error = file_system_.lock(channel.file);
    } catch (...) {
      release(number);
      throw;
    }
    if (error) return runtime_error_for(HostCall::lock, error);
    channel.in_burst = true;
    auto info = file_system_.stat(channel.file);
    if (info.error) return runtime_error_for(HostCall::stat, info.error);
    // A name that cannot be looked at names nothing: the fresh open reports why.
    const auto named = file_system_.stat_path(channel.path);
    if (named.error == 0 && names_the_file(named.value, info.value)) {
      bool read_failed = false;
      return find_append_position(channel, info.value.size, read_failed);
    }
    end_burst(channel);
    if (reopened == kNameAttempts) return kPathFileAccessError;
    OpenedFile fresh{};
    if (int open_error = open_file(channel.path, fresh)) return open_error;
    file_system_.close(channel.file);
    channel.file = fresh.file;
  }
}

// Hands the whole buffer to the file system in one write; returns 0 or the
// run-time error. The buffer is empty afterwards either way.
int FileChannels::write_out(int number) {
  Channel& channel = *channels_[number];
  const std::size_t count = channel.fill;
  channel.fill = 0;
  if (!channel.in_burst) {
    if (int error = begin_burst(number)) return error;
  }
  file_system_.arm_crash_undo(channel.file, {.position = channel.start,
                                             .length = channel.length_before,
                                             .old_bytes = channel.old_tail,
                                             .reach = channel.written_end + count});
  auto stored = file_system_.write(channel.file, std::span<const char>(channel.buffer.data(), count));
  channel.written_end += stored.value;
  if (stored.error) return runtime_error_for(HostCall::write, stored.error);
  if (stored.value < count) return kDiskFull;
  return 0;
}

// The commit: the rest of the buffer written out and the file synced; then
// the burst's writes are the file's own and nothing is left to undo.
// Returns 0 or the run-time error.
int FileChannels::finish_burst(int number) {
  Channel& channel = *channels_[number];
  if (channel.fill > 0) {
    if (int error = write_out(number)) return error;
  }
  if (!channel.in_burst) return 0;
  if (int error = file_system_.sync(channel.file)) return runtime_error_for(HostCall::sync, error);
  end_burst(channel);
  // The next burst finds its append position and old tail afresh.
  channel.start = channel.written_end;
  return 0;
}

// The crash undo is disarmed before the lock goes, so that no other run's
// writes can meet it.
void FileChannels::end_burst(Channel& channel) noexcept {
  if (!channel.in_burst) return;
  channel.in_burst = false;
  file_system_.disarm_crash_undo(channel.file);
  // A lock that will not go is let go by the close.
  (void)file_system_.unlock(channel.file);
}

// A write-out or a commit failed. The file is put back as it was before the
// burst; a full disk frees the channel, any other failure leaves it open as
// if just opened, unless it cannot be positioned again.
void FileChannels::fail_write_out(int number, int error) {
  Channel& channel = *channels_[number];
  undo_writes(channel);
  end_burst(channel);
  if (error != kDiskFull && file_system_.seek(channel.file, channel.start) == 0) {
    channel.written_end = channel.start;
  } else {
    release(number);
  }
  raise_runtime_error(error);
}

// The channel is released before any error is raised, so an end sequence
// that starts again does not meet it a second time. A failure of the close
// itself comes after the commit: the writes stay.
void FileChannels::close_one(int number) {
  if (int error = finish_burst(number)) {
    undo_writes(*channels_[number]);
    release(number);
    raise_runtime_error(error);
  }
  std::unique_ptr<Channel> channel = std::move(channels_[number]);
  if (int close_error = file_system_.close(channel->file))
    raise_runtime_error(runtime_error_for(HostCall::close, close_error));
}

// Puts the file back as it was before the burst: the old bytes the burst
// overwrote (from the 0x1A on) are written back, and the file is cut to its
// old length, or to the append position when they could not be written
// back, so that no fragment of the burst stays. It is cut only where it
// still ends where the burst's writes ended: bytes that another program
// added after them stay. Failures are ignored: the error being raised is
// the one that matters.
void FileChannels::undo_writes(const Channel& channel) noexcept {
  if (channel.written_end == channel.start) return;
  const auto info = file_system_.stat(channel.file);
  const bool ends_with_ours = info.error == 0 && info.value.size == channel.written_end;
  const auto overwritten = static_cast<std::size_t>(
      std::min<std::uint64_t>(channel.old_tail.size(), channel.written_end - channel.start));
  bool put_back = true;
  if (overwritten > 0) {
    put_back = false;
    if (file_system_.seek(channel.file, channel.start) == 0) {
      const auto stored =
          file_system_.write(channel.file, std::span<const char>(channel.old_tail.data(), overwritten));
      put_back = stored.error == 0 && stored.value == overwritten;
    }
  }
  if (ends_with_ours) {
    if (const auto cut = undo_cut(put_back, channel.written_end, channel.start, channel.length_before)) {
      file_system_.truncate(channel.file, *cut);
    }
  }
  file_system_.sync(channel.file);
}

void FileChannels::release(int number) noexcept {
  std::unique_ptr<Channel> channel = std::move(channels_[number]);
  if (!channel) return;
  if (channel->in_burst) file_system_.disarm_crash_undo(channel->file);
  file_system_.close(channel->file);  // lets the lock go too
}

}  // namespace tvg
