// The writer of each export format: its header, and one application's
// record, as output bytes.
#pragma once

#include <string>
#include <string_view>

#include "export/application_reader.hpp"
#include "export/json_writer.hpp"
#include "runtime/export_format.hpp"

namespace tvg {

class ExportWriter {
 public:
  explicit ExportWriter(ExportFormat format) : format_(format) {}

  // What comes before the first application (CSV: the row of field names).
  void append_header(std::string& out) const;
  // One application, read from the file named `source`: a CSV row, or one
  // JSON object on a line of its own.
  void append_record(const ReadApplication& application, std::string_view source, std::string& out);

 private:
  ExportFormat format_;
  JsonLinesWriter json_;
};

}  // namespace tvg
