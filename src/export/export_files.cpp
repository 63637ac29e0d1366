// The export's run: each file's bytes from the host fed to the application
// reader, whose applications go to the format's writer and whose damage to
// the reports. Output collects and is written in large pieces; the first
// failed write ends the export.
#include "export/export_files.hpp"

#include <string_view>
#include <system_error>

#include "export/application_reader.hpp"
#include "export/export.hpp"

namespace tvg {
namespace {

constexpr std::size_t kReadSize = std::size_t{1} << 18;
constexpr std::size_t kOutputSize = std::size_t{1} << 16;  // written once this much has collected

std::string describe_errno(int error) { return std::generic_category().message(error); }  // strerror's text

// Where the output goes: collected, written in large pieces; the first
// failure stops the export.
class Output {
 public:
  explicit Output(ExportOutput& to) : to_(to) { bytes_.reserve(2 * kOutputSize); }

  std::string& bytes() { return bytes_; }
  bool failed() const { return error_ != 0; }
  int error() const { return error_; }

  void flush_if_full() {
    if (bytes_.size() >= kOutputSize) flush();
  }
  void flush() {
    if (error_ == 0) error_ = to_.write(bytes_);
    bytes_.clear();
  }

 private:
  ExportOutput& to_;
  int error_ = 0;
  std::string bytes_;
};

class Reports {
 public:
  Reports(ExportOutput& to, Output& output) : to_(to), output_(output) {}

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
    (void)to_.write(line);
  }

  ExportOutput& to_;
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

// What every file's export shares: the host's files, the writer, the output
// with its header (written once, before the first file read), the reports
// and the buffer.
struct ExportRun {
  AnswerFiles& files;
  ExportWriter writer;
  Output output;
  Reports reports;
  std::vector<char> buffer;
  bool header_written = false;

  ExportRun(ExportFormat format, AnswerFiles& answer_files, ExportOutput& out, ExportOutput& err)
      : files(answer_files), writer(format), output(out), reports(err, output), buffer(kReadSize) {}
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
  HostResult<std::unique_ptr<AnswerFileBytes>> opened =
      standard_input ? run.files.open_standard_input() : run.files.open(name);
  if (opened.error != 0) {
    run.reports.say(shown, describe_errno(opened.error));
    return false;
  }
  run.write_header_once();
  ExportSink sink(run.writer, run.output, run.reports, name, shown);
  ApplicationReader reader(sink);
  // After a failed write nothing more is read: the export is over.
  while (!run.output.failed()) {
    const HostResult<std::size_t> got = opened.value->read(run.buffer);
    if (got.error != 0) {
      // What was read of a record is not reported as torn: the read failed.
      run.reports.say(shown, describe_errno(got.error));
      return false;
    }
    if (got.value == 0) break;
    reader.feed(std::string_view(run.buffer.data(), got.value));
  }
  if (!run.output.failed()) reader.finish();
  return reader.all_whole();
}

}  // namespace

int export_files(ExportFormat format, const std::vector<std::string>& names, AnswerFiles& files,
                 ExportOutput& out, ExportOutput& err) {
  ExportRun run(format, files, out, err);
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
