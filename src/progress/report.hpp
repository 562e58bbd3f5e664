// The progress report (daktilorama --progress): per course language and drill
// the number of results and the first, best, latest and last-week average of
// rate and success; then a chart of both by day over the last 30 days; or every
// result as CSV. Dates are UTC days; today is given, not read from the clock.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keystats/keystats.hpp"
#include "keystats/progress_figures.hpp"

namespace dk::progress {

// The ranges of the figures the course can produce (keystats/progress_figures.hpp).
using keystats::FigureRange;
using keystats::kCounterRange;
using keystats::kKeysRange;
using keystats::kRateRange;
using keystats::kRowRange;
using keystats::kSuccessRange;

// One row of the results table as read back, each figure within its range.
struct StoredResult {
  std::string ended_at;  // 'YYYY-MM-DDTHH:MM:SSZ'
  std::string front_end, language, drill;
  int level = 0;
  std::optional<int> row;
  std::string hand;
  int number = 0, keys = 0, errors = 0;
  double success_percent = 0;
  std::optional<int> seconds, rate;
  bool out_of_range = false;  // a stored figure was outside its range
};

// Every result in the order they ended; false with the cause (the path first)
// when the database cannot be read. A missing file is not read here.
bool LoadResults(const std::string& path, std::vector<StoredResult>& results, std::string& error);
// The same, and every result's keys added to `keys` (when given) in the same pass.
bool LoadResults(const std::string& path, std::vector<StoredResult>& results,
                 keystats::KeyModel* keys, std::string& error);

struct ReportOptions {
  int width = 80;       // the terminal's columns
  bool colour = false;  // ANSI colours and bold
  // With colour: the terminal shows 256 colours, and the keyboard is shaded in
  // colour; else with a character per key.
  bool colour_256 = false;
  long today = 0;                                  // days since 1970-01-01 (UTC)
  int target_rate = keystats::kDefaultTargetRate;  // keys a minute of a strong key
  bool keys = false;  // with the CSV: every recorded key instead of every result
  // When set, the CSV of the keys (which may be some hundred megabytes) is
  // handed to it in pieces as it is made, not kept in ProgressOutput::out;
  // false from it stops the writing.
  std::function<bool(std::string_view)> write;
};

// Days since 1970-01-01 of 'YYYY-MM-DD...' and back (keystats/progress_figures.hpp).
using keystats::DayNumber;
using keystats::DayText;

// The report; with `keys`, the keyboard and the weakest keys of each language
// after it.
std::string FormatReport(const std::vector<StoredResult>& results, const ReportOptions& options,
                         const keystats::KeyModel* keys = nullptr);
std::string FormatCsv(const std::vector<StoredResult>& results);

// What --progress prints: the report or the CSV on standard output, the one-line
// message of a problem on standard error, and the exit code (1 when nothing
// could be read).
struct ProgressOutput {
  std::string out, err;
  int exit_code = 0;
};
ProgressOutput ProgressCommand(const std::string& db_path, bool csv, const ReportOptions& options);

}  // namespace dk::progress
