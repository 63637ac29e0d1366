// Files read by name into the application reader (export/), output written
// in large pieces. The shared flock is held only while the file's end is
// found (see find_extent), so no applicant's commit waits on a slow reader
// of the output (a pager, a pipe).
#include "platform/files/export_files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "files/append_search.hpp"
#include "platform/host/write_all.hpp"

namespace tvg {
namespace {

constexpr std::size_t kReadSize = std::size_t{1} << 18;
constexpr std::size_t kOutputSize = std::size_t{1} << 16;  // written once this much has collected

std::string describe_errno(int error) { return std::generic_category().message(error); }  // strerror's text

// Where the output goes: collected, written in large pieces; the first
// failure stops the export.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) { bytes_.reserve(2 * kOutputSize); }

  std::string& bytes() { return bytes_; }
  bool failed() const { return error_ != 0; }
  int error() const { return error_; }

  void flush_if_full() {
    if (bytes_.size() >= kOutputSize) flush();
  }
  void flush() {
    if (error_ == 0) error_ = write_all(fd_, bytes_);
    bytes_.clear();
  }

 private:
  int fd_;
  int error_ = 0;
  std::string bytes_;
};

class Reports {
 public:
  Reports(int fd, Output& output) : fd_(fd), output_(output) {}

  // What is wrong with a file or an application. Output so far goes first,
  // so that where both reach one terminal the report follows the
  // applications before it. Once a write has failed the export is over and
  // only that failure is reported: what was found in the bytes read before
  // it, or was never read whole because of it, is left unsaid.
  void say(std::string_view name, std::string_view what) {
    output_.flush();
    if (!output_.failed()) write_line(name, what);
  }
  // The failed write, once the export is over.
  void say_write_error() { write_line("write error", describe_errno(output_.error())); }

 private:
  void write_line(std::string_view name, std::string_view what) const {
    std::string line = "tvg: ";
    line.append(name).append(": ").append(what).append("\n");
    (void)write_all(fd_, line);
  }

  int fd_;
  Output& output_;
};

// One file's applications to the writer, its damage to the reports.
class ExportSink : public ApplicationSink {
 public:
  // `source`: the name as given, for the records; `shown`: as reported.
  ExportSink(ExportWriter& writer, Output& output, Reports& reports, std::string_view source,
             std::string_view shown)
      : writer_(writer), output_(output), reports_(reports), source_(source), shown_(shown) {}

  void application(const ReadApplication& application) override {
    writer_.append_record(application, source_, output_.bytes());
    output_.flush_if_full();
  }
  void damage(const ReadDamage& damage) override {
    reports_.say(shown_, "offset " + std::to_string(damage.offset) + ": " + damage.what);
  }

 private:
  ExportWriter& writer_;
  Output& output_;
  Reports& reports_;
  std::string_view source_;
  std::string_view shown_;
};

// What of a regular file is read: its bytes up to `stable_end` from the
// file, then `tail`, as both were under the shared lock.
struct Extent {
  std::uint64_t stable_end = 0;
  std::string tail;
};

// Reads up to `count` bytes at `offset`, fewer only at the file's end;
// returns the count or -1 with errno set.
ssize_t read_at(int fd, char* into, std::size_t count, std::uint64_t offset) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd, into + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

// Under the shared lock, so between two bursts: the append position (the
// first 1A among the last 128 bytes, else the end) and the bytes from it
// on. Applications are only added from the append position on, and an
// added one is undone no further back, so the bytes before it stay as they
// are now and can be read after the lock is let go. Returns 0 or the errno
// of the failure.
int find_extent(int fd, Extent& extent) {
  if (::flock(fd, LOCK_SH) != 0) return errno;
  int error = 0;
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    error = errno;
  } else {
    const auto length = static_cast<std::uint64_t>(status.st_size);
    const std::uint64_t from = append_search_start(length);
    std::string last(static_cast<std::size_t>(length - from), '\0');
    const ssize_t got = read_at(fd, last.data(), last.size(), from);
    if (got < 0) {
      error = errno;
    } else {
      last.resize(static_cast<std::size_t>(got));
      const std::size_t mark = append_mark(last);
      extent.stable_end = from + mark;
      extent.tail = last.substr(mark);
    }
  }
  (void)::flock(fd, LOCK_UN);  // closing the file would let it go too
  return error;
}

// Feeds the reader the file's bytes; returns 0 or the errno of a failed read.
int read_regular(int fd, ApplicationReader& reader, std::vector<char>& buffer, const Output& output) {
  Extent extent;
  if (int error = find_extent(fd, extent)) return error;
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::uint64_t offset = 0;
  while (offset < extent.stable_end && !output.failed()) {
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), extent.stable_end - offset));
    const ssize_t got = read_at(fd, buffer.data(), want, offset);
    if (got < 0) return errno;
    reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    offset += static_cast<std::uint64_t>(got);
    // Cut short meanwhile (by hand: applications are never taken away):
    // the bytes copied from beyond the cut no longer follow on.
    if (static_cast<std::size_t>(got) < want) return 0;
  }
  if (!output.failed()) reader.feed(extent.tail);
  return 0;
}

// A pipe, terminal or device: read to its end, nothing to lock.
int read_stream(int fd, ApplicationReader& reader, std::vector<char>& buffer, const Output& output) {
  while (!output.failed()) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) return errno;
    if (got == 0) break;
    reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
  return 0;
}

// What every file's export shares: the writer, the output with its header
// (written once, before the first file read), the reports and the buffer.
struct ExportRun {
  ExportWriter writer;
  Output output;
  Reports reports;
  std::vector<char> buffer;
  bool header_written = false;

  ExportRun(ExportFormat format, int out_fd, int err_fd)
      : writer(format), output(out_fd), reports(err_fd, output), buffer(kReadSize) {}
  ExportRun(const ExportRun&) = delete;
  ExportRun& operator=(const ExportRun&) = delete;

  void write_header_once() {
    if (header_written) return;
    writer.append_header(output.bytes());
    header_written = true;
  }
};

// Exports one file; returns whether it was read whole with every
// application in it whole.
bool export_one(ExportRun& run, const std::string& name) {
  const bool standard_input = name == "-";
  const std::string_view shown = standard_input ? std::string_view("standard input") : std::string_view(name);
  const int fd = standard_input ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    run.reports.say(shown, describe_errno(errno));
    return false;
  }
  ExportSink sink(run.writer, run.output, run.reports, name, shown);
  ApplicationReader reader(sink);
  int error = 0;
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    error = EISDIR;
  } else {
    run.write_header_once();
    error = S_ISREG(status.st_mode) ? read_regular(fd, reader, run.buffer, run.output)
                                    : read_stream(fd, reader, run.buffer, run.output);
  }
  if (!standard_input) ::close(fd);
  if (error != 0) {
    // What was read of a record is not reported as torn: the read failed.
    run.reports.say(shown, describe_errno(error));
    return false;
  }
  if (!run.output.failed()) reader.finish();
  return reader.all_whole();
}

}  // namespace

int export_files(ExportFormat format, const std::vector<std::string>& names, int out_fd, int err_fd) {
  ExportRun run(format, out_fd, err_fd);
  bool whole = true;
  for (const std::string& name : names) {
    if (run.output.failed()) break;
    whole = export_one(run, name) && whole;
  }
  run.output.flush();
  if (run.output.failed()) {
    run.reports.say_write_error();
    return 1;
  }
  return whole ? 0 : 1;
}

}  // namespace tvg
