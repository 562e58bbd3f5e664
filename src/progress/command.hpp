// daktilorama --progress on the real terminal: the report fitted to its width,
// in colour when it is a colour terminal (the keyboard shaded in colour when it
// shows 256 colours), for today's date (UTC).
#pragma once

#include <string>

namespace dk::progress {

struct ProgressRequest {
  bool csv = false;       // --csv: every result as CSV
  bool keys = false;      // --csv --keys: every recorded key as CSV
  int target_rate = 100;  // --target-rate N
};

// Prints the report (or the CSV) and any problem; the exit code.
int PrintProgress(const std::string& db_path, const ProgressRequest& request);

}  // namespace dk::progress
