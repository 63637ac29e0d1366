// CSV rows by hand: a field is copied as it is unless it needs quotes.
#include "export/csv_writer.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>

#include "export/export_fields.hpp"

namespace tvg {
namespace {

// Appends to `out` without clearing it. The field a"b,c becomes "a""b,c", while an empty field
// adds nothing, leaving its column empty between commas.
void append_field(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

// The column order here must match append_csv_row: answers by field index, then source, then
// offset.
void append_csv_header(std::string& out) {
  for (std::size_t i = 0; i < kExportFields.size(); ++i) {
    if (i > 0) out += ',';
    append_field(out, kExportFields[i]);
  }
  out += ',';
  append_field(out, kSourceField);
  out += ',';
  append_field(out, kOffsetField);
  out += "\r\n";
}

void append_csv_row(const ReadApplication& application, std::string_view source, std::string& out) {
  for (std::size_t i = 0; i < application.answers.size(); ++i) {
    if (i > 0) out += ',';
    append_field(out, application.answers[i]);
  }
  out += ',';
  append_field(out, source);
  out += ',';
  // digits10 is 19 for 64 bits, but the largest value has 20 digits, hence the + 1; to_chars then
  // always has room. It writes no terminating null, so written.ptr marks the end.
  std::array<char, std::numeric_limits<std::uint64_t>::digits10 + 1> digits{};
  const auto written = std::to_chars(digits.begin(), digits.end(), application.offset);
  out.append(digits.data(), written.ptr);
  out += "\r\n";
}

}  // namespace tvg
