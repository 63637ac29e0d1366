// The channel table: one record per open channel number, holding its host
// handle, output buffer and what it needs to undo its own writes. The name
// check is in name_check.cpp, errno sorting in host_failures.cpp, and the
// host calls behind FileSystem in platform/posix_file_system.cpp.
#include "files/channels.hpp"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "files/host_failures.hpp"
#include "files/name_check.hpp"
#include "runtime/errors.hpp"

namespace tvg {
namespace {

constexpr int kInputMode = 1;
constexpr int kAppendMode = 8;
constexpr int kUnlimitedWidth = 255;
constexpr int kMaxRecordLength = 32767;

// The append search looks this far back from the end, no further.
constexpr std::uint64_t kSearchLength = 128;
constexpr char kEndOfText = 0x1A;

bool names_a_channel(int number) {
  return number >= FileChannels::kFirstChannel && number <= FileChannels::kLastChannel;
}

}  // namespace

struct FileChannels::Channel {
  int mode = kAppendMode;
  FileHandle file = -1;
  std::string path;
  std::vector<char> buffer;
  std::size_t fill = 0;
  std::uint8_t column = 0;
  int width = kUnlimitedWidth;

  // For the undo: the file's length at the open, where writing began, the old
  // bytes from there to that length, and how far this channel's writes reach.
  std::uint64_t length_at_open = 0;
  std::uint64_t append_position = 0;
  std::vector<char> old_tail;
  std::uint64_t written_end = 0;
};

FileChannels::FileChannels(FileSystem& file_system) : file_system_(file_system) {}

FileChannels::~FileChannels() {
  for (int number = kFirstChannel; number <= kLastChannel; ++number) {
    if (!channels_[number]) continue;
    undo_writes(*channels_[number], channels_[number]->file);
    release(number);
  }
}

void FileChannels::open_for_append(std::string_view name, int number, int record_length) {
  if (name.empty()) raise_runtime_error(kBadFileNameOrNumber);
  const bool device = is_device_name(name);
  std::string path;
  if (!device) {
    path = complete_path(name);
    if (last_component_has_wildcard(path)) raise_runtime_error(kBadFileName);
  }
  if (!names_a_channel(number)) raise_runtime_error(kBadFileNameOrNumber);
  if (channels_[number]) raise_runtime_error(kFileAlreadyOpen);
  std::size_t buffer_size = kDefaultBufferSize;
  if (record_length >= 1 && record_length <= kMaxRecordLength) {
    buffer_size = static_cast<std::size_t>(record_length);
  } else if (record_length != -1) {
    raise_runtime_error(kIllegalFunctionCall);
  }
  if (device) raise_runtime_error(kDeviceUnavailable);
  for (const auto& other : channels_) {
    if (other && other->path == path) raise_runtime_error(kFileAlreadyOpen);
  }

  // Opening the file. C: is the only drive there is.
  if (path.front() != 'C') raise_runtime_error(kDeviceUnavailable);
  auto opened = file_system_.open_read_write(path);
  if (means_absent(opened.error)) {
    if (int error = file_system_.create(path))
      raise_runtime_error(runtime_error_for(HostCall::create, error));
    opened = file_system_.open_read_write(path);
  }
  if (means_access_refused(opened.error)) {
    // Told apart from a lock conflict by one try at writing alone.
    auto probe = file_system_.open_write_only(path);
    if (probe.error == 0) {
      file_system_.close(probe.value);
      raise_runtime_error(kPathFileAccessError);
    }
    raise_runtime_error(runtime_error_for(HostCall::open_write_only, probe.error));
  }
  if (opened.error) raise_runtime_error(runtime_error_for(HostCall::open, opened.error));
  const FileHandle file = opened.value;
  auto info = file_system_.stat(file);
  if (info.error || !info.value.regular) {
    file_system_.close(file);
    raise_runtime_error(info.error ? runtime_error_for(HostCall::stat, info.error) : kPathFileAccessError);
  }

  try {
    auto channel = std::make_unique<Channel>();
    channel->file = file;
    channel->path = std::move(path);
    channel->buffer.resize(buffer_size);
    channel->old_tail.reserve(kSearchLength);
    channels_[number] = std::move(channel);
  } catch (const std::bad_alloc&) {
    file_system_.close(file);
    raise_runtime_error(kOutOfMemory);
  }

  // The append position. A failed seek leaves the channel open; a failed
  // read frees it.
  Channel& channel = *channels_[number];
  const std::uint64_t length = info.value.size;
  channel.length_at_open = length;  // an undo never cuts below it
  std::uint64_t position = 0;
  if (length > 0) {
    const std::uint64_t start = length > kSearchLength ? length - kSearchLength : 0;
    if (int error = file_system_.seek(file, start))
      raise_runtime_error(runtime_error_for(HostCall::seek, error));
    std::array<char, kSearchLength> last_bytes{};
    auto got =
        file_system_.read(file, std::span(last_bytes.data(), static_cast<std::size_t>(length - start)));
    if (got.error) {
      release(number);
      raise_runtime_error(runtime_error_for(HostCall::read, got.error));
    }
    const char* const read_begin = last_bytes.data();
    const char* const read_end = read_begin + got.value;
    const char* const mark = std::find(read_begin, read_end, kEndOfText);
    position = start + static_cast<std::uint64_t>(mark - read_begin);
    channel.length_at_open = start + got.value;
    channel.old_tail.assign(mark, read_end);
  }
  channel.append_position = position;
  channel.written_end = position;
  if (int error = file_system_.seek(file, position))
    raise_runtime_error(runtime_error_for(HostCall::seek, error));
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

void FileChannels::close_channel(std::span<const int> numbers) {
  if (numbers.empty()) {
    close_all_files();
    return;
  }
  for (int number : numbers) {
    if (names_a_channel(number) && channels_[number]) close_one(number);
  }
}

void FileChannels::close_channel(std::initializer_list<int> numbers) {
  close_channel(std::span(numbers.begin(), numbers.size()));
}

void FileChannels::close_all_files() {
  for (int number = kFirstChannel; number <= kLastChannel; ++number) {
    if (channels_[number]) close_one(number);
  }
}

bool FileChannels::is_open(int number) const {
  return names_a_channel(number) && channels_[number] != nullptr;
}

FileChannels::Channel& FileChannels::checked_for_output(int number) {
  if (!names_a_channel(number) || !channels_[number]) raise_runtime_error(kBadFileNameOrNumber);
  if (channels_[number]->mode == kInputMode) raise_runtime_error(kBadFileMode);
  return *channels_[number];
}

void FileChannels::put(int number, std::string_view bytes) {
  Channel& channel = *channels_[number];
  for (char byte : bytes) {
    if (channel.fill == channel.buffer.size()) {
      if (int error = write_out(channel)) fail_write_out(number, error);
    }
    channel.buffer[channel.fill++] = byte;
    if (byte == '\r') {
      channel.column = 0;
    } else if (static_cast<unsigned char>(byte) >= 0x20) {
      channel.column = static_cast<std::uint8_t>(channel.column + 1);
    }
  }
}

// Hands the whole buffer to the file system in one write; returns 0 or the
// run-time error. The buffer is empty afterwards either way.
int FileChannels::write_out(Channel& channel) {
  const std::size_t count = channel.fill;
  channel.fill = 0;
  auto stored = file_system_.write(channel.file, std::span<const char>(channel.buffer.data(), count));
  channel.written_end += stored.value;
  if (stored.error) return runtime_error_for(HostCall::write, stored.error);
  if (stored.value < count) return kDiskFull;
  return 0;
}

// A write-out during output failed. The file is put back as it was at the
// open; a full disk frees the channel, any other failure leaves it open as
// if just opened, unless it cannot be positioned again.
void FileChannels::fail_write_out(int number, int error) {
  Channel& channel = *channels_[number];
  undo_writes(channel, channel.file);
  if (error != kDiskFull && file_system_.seek(channel.file, channel.append_position) == 0) {
    channel.written_end = channel.append_position;
  } else {
    release(number);
  }
  raise_runtime_error(error);
}

// The channel is released before any error is raised, so an end sequence
// that starts again does not meet it a second time.
void FileChannels::close_one(int number) {
  std::unique_ptr<Channel> channel = std::move(channels_[number]);
  int error = channel->fill > 0 ? write_out(*channel) : 0;
  if (error == 0) {
    if (int sync_error = file_system_.sync(channel->file))
      error = runtime_error_for(HostCall::sync, sync_error);
  }
  if (error) {
    undo_writes(*channel, channel->file);
    file_system_.close(channel->file);
    raise_runtime_error(error);
  }
  if (int close_error = file_system_.close(channel->file)) {
    auto reopened = file_system_.open_read_write(channel->path);
    if (reopened.error == 0) {
      undo_writes(*channel, reopened.value);
      file_system_.close(reopened.value);
    }
    raise_runtime_error(runtime_error_for(HostCall::close, close_error));
  }
}

// Puts the file back as it was at the open: the file is cut to its old
// length where it still ends where this channel's writes ended, and the old
// bytes this channel overwrote (from the 0x1A on) are written back. Failures
// are ignored: the error being raised is the one that matters.
void FileChannels::undo_writes(const Channel& channel, FileHandle file) noexcept {
  if (channel.written_end == channel.append_position) return;
  if (channel.written_end > channel.length_at_open) {
    auto info = file_system_.stat(file);
    if (info.error == 0 && info.value.size == channel.written_end)
      file_system_.truncate(file, channel.length_at_open);
  }
  const auto overwritten = static_cast<std::size_t>(
      std::min<std::uint64_t>(channel.old_tail.size(), channel.written_end - channel.append_position));
  if (overwritten > 0 && file_system_.seek(file, channel.append_position) == 0) {
    file_system_.write(file, std::span<const char>(channel.old_tail.data(), overwritten));
  }
  file_system_.sync(file);
}

void FileChannels::release(int number) noexcept {
  std::unique_ptr<Channel> channel = std::move(channels_[number]);
  if (channel) file_system_.close(channel->file);
}

}  // namespace tvg
