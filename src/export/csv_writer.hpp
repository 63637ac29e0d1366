// Applications as CSV (RFC 4180): a header row of the field names, then a
// row per application; rows end in CR LF, a field holding a comma, a double
// quote or a line end is quoted, its double quotes doubled.
#pragma once

#include <string>
#include <string_view>

#include "export/application_reader.hpp"

namespace tvg {

void append_csv_header(std::string& out);
// `source`: the name of the file the application was read from.
void append_csv_row(const ReadApplication& application, std::string_view source, std::string& out);

}  // namespace tvg
