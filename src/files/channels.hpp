// The numbered file channels: open for append, write and print a line, close.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>

#include "files/file_system.hpp"

namespace tvg {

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

  // Closes each listed channel that is open; other numbers are ignored. An
  // empty list closes every channel.
  void close_channel(std::span<const int> numbers);
  void close_channel(std::initializer_list<int> numbers);

  // Closes every open channel: write-out, sync, close, each checked.
  void close_all_files();

  bool is_open(int number) const;

 private:
  struct Channel;

  Channel& checked_for_output(int number);
  void put(int number, std::string_view bytes);
  int write_out(Channel& channel);
  [[noreturn]] void fail_write_out(int number, int error);
  void close_one(int number);
  void undo_writes(const Channel& channel, FileHandle file) noexcept;
  void release(int number) noexcept;

  FileSystem& file_system_;
  std::array<std::unique_ptr<Channel>, kLastChannel + 1> channels_;
};

}  // namespace tvg
