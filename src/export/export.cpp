// The export formats as a table of names, and the choice of writer for
// each.
#include "export/export.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "export/csv_writer.hpp"

namespace tvg {
namespace {

constexpr std::array<std::pair<std::string_view, ExportFormat>, 2> kFormatNames{{
    {"csv", ExportFormat::csv},
    {"json", ExportFormat::json},
}};

}  // namespace

std::optional<ExportFormat> export_format_named(std::string_view name) {
  const auto* row = std::find_if(kFormatNames.begin(), kFormatNames.end(),
                                 [name](const auto& entry) { return entry.first == name; });
  if (row == kFormatNames.end()) return std::nullopt;
  return row->second;
}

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
