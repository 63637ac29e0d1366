// The choice of writer for each format: CSV rows are made by a function,
// JSON lines by an object that keeps its keys.
#include "export/export.hpp"

#include "export/csv_writer.hpp"

namespace tvg {

void ExportWriter::append_header(std::string& out) const {
  if (format_ == ExportFormat::csv) append_csv_header(out);
}

void ExportWriter::append_record(const ReadApplication& application, std::string_view source,
                                 std::string& out) {
  switch (format_) {
    case ExportFormat::csv: append_csv_row(application, source, out); break;
    case ExportFormat::json: json_.append(application, source, out); break;
  }
}

}  // namespace tvg
