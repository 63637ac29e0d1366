// The numbered file channels: open for append, write and print a line,
// commit, close. A channel's writes come in bursts: from its first write-out
// to its commit the file is locked against other runs, and the burst's
// writes are undone if it fails or the process dies before the commit. A
// burst goes to the file that the channel's path names when it begins, not
// to one removed or renamed away since the open.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "files/file_system.hpp"

namespace tvg {

namespace test {
struct FileChannelsProbe;
}

class FileChannels {
 public:
  static constexpr int kFirstChannel = 1;
  static constexpr int kLastChannel = 255;
  static constexpr int kDefaultBufferSize = 512;

  // `file_system` must outlive this object.
  explicit FileChannels(FileSystem& file_system);
  // A channel still open here (the end sequence did not run) has its writes
  // undone and is closed: no partial application is left in the file.
  ~FileChannels();
  FileChannels(const FileChannels&) = delete;
  FileChannels& operator=(const FileChannels&) = delete;

  // Opens `name` on channel `number` in append mode, positioned at the first 0x1A
  // among the file's last 128 bytes, or at its end. `record_length` -1 gives
  // the 512-byte buffer, 1 to 32767 that many bytes.
  void open_for_append(std::string_view name, int number, int record_length);

  // One line: each item in double quotes, commas between, CR LF after.
  void write_items(int number, std::span<const std::string_view> items);
  void write_items(int number, std::initializer_list<std::string_view> items);

  // The text unchanged, then CR LF.
  void print_line_to(int number, std::string_view text);

  // Ends the burst: writes out what the channel holds and makes the file
  // reach the medium, then lets the lock go. From here no failure, signal or
  // crash takes these writes back. A failure undoes the burst first.
  void commit(int number);

  // Closes every open channel: commit, close, each checked.
  void close_all_files();

 private:
  // The tests' look at which channels are open.
  friend struct test::FileChannelsProbe;

  struct Channel;
  struct OpenRequest {
    std::string path;  // the complete path; empty for a device name
    std::size_t buffer_size = kDefaultBufferSize;
  };
  struct OpenedFile {
    FileHandle file;
    std::uint64_t length;
  };

  OpenRequest checked_request(std::string_view name, int number, int record_length) const;
  int open_file(const std::string& path, OpenedFile& opened);
  void add_channel(int number, FileHandle file, const OpenRequest& request);
  Channel& checked_for_output(int number);
  void put(int number, std::string_view bytes);
  int find_append_position(Channel& channel, std::uint64_t length, bool& read_failed);
  int begin_burst(int number);
  int write_out(int number);
  int finish_burst(int number);
  void end_burst(Channel& channel) noexcept;
  [[noreturn]] void fail_write_out(int number, int error);
  void close_one(int number);
  void undo_writes(const Channel& channel) noexcept;
  void release(int number) noexcept;

  FileSystem& file_system_;
  std::array<std::unique_ptr<Channel>, kLastChannel + 1> channels_;
};

}  // namespace tvg
