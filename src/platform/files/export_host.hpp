// The export's ports on the host: answer files opened, their end found
// under a shared lock, and read; whole writes to a descriptor. What is read
// when, and what is reported, is export/export_files'.
#pragma once

#include "export/ports.hpp"

namespace tvg {

// A regular file's end is found under a shared flock, which is let go at
// once, so that no applicant's commit waits on a slow reader of the output
// (a pager, a pipe). Standard input is read but never closed.
class PosixAnswerFiles final : public AnswerFiles {
 public:
  HostResult<std::unique_ptr<AnswerFileBytes>> open(std::string_view path) override;
  HostResult<std::unique_ptr<AnswerFileBytes>> open_standard_input() override;
};

class DescriptorOutput final : public ExportOutput {
 public:
  explicit DescriptorOutput(int fd) : fd_(fd) {}
  int write(std::string_view bytes) override;

 private:
  int fd_;
};

}  // namespace tvg
