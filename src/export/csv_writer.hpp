// Applications as CSV (RFC 4180): a header row of the field names, then a
// row per application; rows end in CR LF, a field holding a comma, a double
// quote or a line end is quoted, its double quotes doubled.
#pragma once

#include <string>

#include "export/application_reader.hpp"

namespace tvg {

void append_csv_header(std::string& out);
void append_csv_row(const ReadApplication& application, std::string& out);

}  // namespace tvg
