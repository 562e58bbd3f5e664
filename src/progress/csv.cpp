/*
 * Turns outside text into one CSV field: formula guard first, then escaping, then quoting.
 */
#include "progress/csv.hpp"

#include "machine/shown.hpp"

namespace dk::progress {

std::string CsvText(std::string_view text) {
  std::string field;
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
    field = "'";
  field += Shown(text);
  // CR and LF are already \xNN here, so they need no quoting.
  if (field.find_first_of(",\"") == std::string::npos) return field;
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace dk::progress
