// Fields of the CSV files the report writes (RFC 4180, CRLF between records).
#pragma once

#include <string>
#include <string_view>

namespace dk::progress {

// A text field as it is safe to write: one that begins with = + - @, TAB or CR
// (which a spreadsheet takes for a formula) gets a ' before it; control
// characters and malformed UTF-8 are spelled out as \xNN (Shown), so the file
// is safe on a terminal too; quoted when it holds a comma or a quote. Numbers
// are written as numbers, not through here.
std::string CsvText(std::string_view text);

}  // namespace dk::progress
