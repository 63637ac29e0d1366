// What the export needs from the host beneath it: the answer files opened
// and read, and whole writes of its output and its reports.
// platform/files implements these; tests pass fakes or the real ones.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "files/file_system.hpp"

namespace tvg {

// One answer file, open for reading.
class AnswerFileBytes {
 public:
  virtual ~AnswerFileBytes() = default;
  // The file's next bytes, read into `into`: their count, 0 at the end, or
  // the errno of a failed read. A regular file ends where it ended while no
  // application was being added to it, as found under the shared lock at
  // the first read; a pipe or a terminal is read to its end.
  virtual HostResult<std::size_t> read(std::span<char> into) = 0;
};

class AnswerFiles {
 public:
  virtual ~AnswerFiles() = default;
  // The file that `path` names, or standard input; the errno of the failure
  // when it cannot be opened or is a directory.
  virtual HostResult<std::unique_ptr<AnswerFileBytes>> open(std::string_view path) = 0;
  virtual HostResult<std::unique_ptr<AnswerFileBytes>> open_standard_input() = 0;
};

// Standard output or standard error.
class ExportOutput {
 public:
  virtual ~ExportOutput() = default;
  // Writes every byte; returns 0, or the errno of the failure that stopped it.
  virtual int write(std::string_view bytes) = 0;
};

}  // namespace tvg
