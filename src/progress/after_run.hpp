// The line the program prints when a course run that kept results ends: today's
// exercises, the best rate today, the three weakest keys of the language practised
// last, and where to look and practise next.
#pragma once

#include <string>

namespace dk::progress {

// The line (with its newline) for the database at `db_path` on day `today`
// (days since 1970-01-01, UTC); empty when nothing was kept today or the
// database cannot be read.
std::string AfterRunLine(const std::string& db_path, int target_rate, long today);

// The same for today on the system's clock.
std::string AfterRunLine(const std::string& db_path, int target_rate);

}  // namespace dk::progress
