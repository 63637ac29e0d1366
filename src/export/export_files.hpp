// tvg --export: answer files read through the host's ports and written to
// an output as CSV or JSON Lines, each damaged application reported on
// another.
#pragma once

#include <string>
#include <vector>

#include "export/ports.hpp"
#include "runtime/export_format.hpp"

namespace tvg {

// Exports the files named, in order ("-" is standard input): one CSV header
// row for all of them, written once the first file is open for reading (none
// when no file could be read), then every whole application with the name
// of its file as given and its offset. A damaged application is reported on
// `err` as "tvg: FILE: offset N: what is wrong" and left out; a file that
// cannot be opened or read as "tvg: FILE: <reason>". A failed write ends the
// export and is the one thing reported from then on, as
// "tvg: write error: <reason>". Returns 0 when every file was read and every
// application was whole, else 1.
int export_files(ExportFormat format, const std::vector<std::string>& names, AnswerFiles& files,
                 ExportOutput& out, ExportOutput& err);

}  // namespace tvg
