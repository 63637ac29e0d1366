// Which format --export writes, as the command line chooses it; export/
// writes each.
#pragma once

namespace tvg {

enum class ExportFormat { csv, json };

}  // namespace tvg
