// The error table: one row per numbered run-time error that has a message.
#include "base/errors.hpp"

#include <algorithm>
#include <array>

namespace tvg {
namespace {

// Turns error numbers into exceptions and into message texts. Raising throws a RuntimeError that
// carries the bare number and does not consult the table, so a number without a row can be raised
// as well. The text is looked up separately, when a caller asks for it, by a linear search of a
// constant table.
struct ErrorRow {
  int number;
  std::string_view message;
};

// The array's size is deduced from the rows, so a row can be added without touching a count. The
// numbers have gaps, so a number is not an index here.
constexpr std::array kErrors{
    ErrorRow{2, "Syntax error"},
    ErrorRow{3, "RETURN without GOSUB"},
    ErrorRow{4, "Out of DATA"},
    ErrorRow{5, "Illegal function call"},
    ErrorRow{6, "Overflow"},
    ErrorRow{7, "Out of memory"},
    ErrorRow{9, "Subscript out of range"},
    ErrorRow{10, "Duplicate definition"},
    ErrorRow{11, "Division by zero"},
    ErrorRow{13, "Type mismatch"},
    ErrorRow{14, "Out of string space"},
    ErrorRow{16, "String formula too complex"},
    ErrorRow{19, "No RESUME"},
    ErrorRow{20, "RESUME without error"},
    ErrorRow{24, "Device timeout"},
    ErrorRow{25, "Device fault"},
    ErrorRow{27, "Out of paper"},
    ErrorRow{39, "CASE ELSE expected"},
    ErrorRow{40, "Variable required"},
    ErrorRow{50, "FIELD overflow"},
    ErrorRow{51, "Internal error"},
    ErrorRow{52, "Bad file name or number"},
    ErrorRow{53, "File not found"},
    ErrorRow{54, "Bad file mode"},
    ErrorRow{55, "File already open"},
    ErrorRow{56, "FIELD statement active"},
    ErrorRow{57, "Device I/O error"},
    ErrorRow{58, "File already exists"},
    ErrorRow{59, "Bad record length"},
    ErrorRow{61, "Disk full"},
    ErrorRow{62, "Input past end of file"},
    ErrorRow{63, "Bad record number"},
    ErrorRow{64, "Bad file name"},
    ErrorRow{67, "Too many files"},
    ErrorRow{68, "Device unavailable"},
    ErrorRow{69, "Communication-buffer overflow"},
    ErrorRow{70, "Permission denied"},
    ErrorRow{71, "Disk not ready"},
    ErrorRow{72, "Disk-media error"},
    ErrorRow{73, "Advanced feature unavailable"},
    ErrorRow{74, "Rename across disks"},
    ErrorRow{75, "Path/File access error"},
    ErrorRow{76, "Path not found"},
    ErrorRow{255, "Unprintable error"},
};

}  // namespace

void raise_runtime_error(int number) { throw RuntimeError{number}; }

// The view refers to a string literal, so it stays valid for the whole run and the caller frees
// nothing. Number 11 gives "Division by zero"; 12 has no row, so the search ends at end() and
// gives the same text as row 255.
std::string_view error_message(int number) {
  const auto* row = std::find_if(kErrors.begin(), kErrors.end(),
                                 [number](const ErrorRow& r) { return r.number == number; });
  return row == kErrors.end() ? std::string_view("Unprintable error") : row->message;
}

}  // namespace tvg
