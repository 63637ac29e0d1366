// The export of answer files as data: the formats by name, and the writer
// of each format's header and of one application's record as output bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "export/application_reader.hpp"
#include "export/json_writer.hpp"

namespace tvg {

enum class ExportFormat { csv, json };

// "csv" or "json"; nothing for any other name.
std::optional<ExportFormat> export_format_named(std::string_view name);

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
