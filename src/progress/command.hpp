// daktilorama --progress on the real terminal: the report fitted to its width,
// in colour when it is a colour terminal, for today's date (UTC).
#pragma once

#include <string>

namespace dk::progress {

// Prints the report (or the CSV) and any problem; the exit code.
int PrintProgress(const std::string& db_path, bool csv);

}  // namespace dk::progress
