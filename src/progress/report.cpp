#include "progress/report.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>

#include "machine/shown.hpp"
#include "progress/csv.hpp"
#include "progress/database.hpp"
#include "progress/key_report.hpp"
#include "progress/recorded_keys.hpp"
#include "progress/store.hpp"

namespace dk::progress {

namespace {

using keystats::kChartDays;
using keystats::kWeekDays;
constexpr int kChartRows = 8;
constexpr int kAxisWidth = 7;  // "  180 ┤"
constexpr double kKeysPerWord = 5;

// Eighths of a cell, from empty to full.
constexpr std::array<std::string_view, 9> kBlocks = {" ", "▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};

// With `on` false every method gives an empty string, so the callers append the codes without
// asking whether there is colour.
struct Style {
  bool on;
  std::string_view Bold() const { return on ? "\x1b[1m" : ""; }
  std::string_view Rate() const { return on ? "\x1b[36m" : ""; }
  std::string_view Success() const { return on ? "\x1b[32m" : ""; }
  std::string_view Dim() const { return on ? "\x1b[2m" : ""; }
  std::string_view Reset() const { return on ? "\x1b[0m" : ""; }
};

template <typename... Args>
std::string Format(const char* fmt, Args... args) {
  // Longer text is cut at 255 characters; the uses here are a date and a percentage.
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

long Rounded(double v) { return keystats::RoundedFigure(v); }

std::string Cell(const std::optional<double>& v, const char* unit) {
  if (!v) return "-";
  return std::to_string(Rounded(*v)) + unit;
}

// A rate in keys per minute as words per minute (a word is five keys).
std::string WordsCell(const std::optional<double>& v) {
  if (!v) return "-";
  return std::to_string(Rounded(*v / kKeysPerWord));
}

// Right-aligned in `width` columns (ASCII only).
std::string Right(const std::string& s, int width) {
  int pad = width - static_cast<int>(s.size());
  return pad > 0 ? std::string(static_cast<std::size_t>(pad), ' ') + s : s;
}

// Like Right, it never cuts: text wider than `width` is returned whole and pushes the columns
// after it to the right.
std::string Left(const std::string& s, int width) {
  int pad = width - static_cast<int>(s.size());
  return pad > 0 ? s + std::string(static_cast<std::size_t>(pad), ' ') : s;
}

// A value rounded up to a step that makes a readable top of the scale.
int ScaleTop(double max) {
  // Takes the first step that needs at most 10 steps to the top. For 143, step 10 gives 150, which
  // is 15 steps; step 20 gives 160, which is 8, so the top is 160. Above 1000 no step is enough
  // and the multiple of 100 stands. A maximum below 1 counts as 1, so the top is at least 10.
  int top = 10;
  for (int step : {10, 20, 50, 100}) {
    top = static_cast<int>(std::ceil(std::max(max, 1.0) / step)) * step;
    if (top / step <= 10) break;
  }
  return top;
}

// A bar chart of one value per day (nullopt: no practice) on a scale from
// `bottom` to `top`, bars of `bar` columns with `gap` blank columns between days.
void Chart(std::string& out, const std::string& title,
           const std::vector<std::optional<double>>& by_day, int bottom, int top, int bar, int gap,
           long first_day, std::string_view colour, const Style& st) {
  out += st.Bold();
  out += title;
  out += st.Reset();
  out += "\n";
  const int days = static_cast<int>(by_day.size());
  for (int r = kChartRows; r >= 1; --r) {
    // The axis shows the top, the middle and the bottom.
    std::string label;
    if (r == kChartRows) label = std::to_string(top);
    // The upper edge of row 4 of 8 is half the height, so this label is the mean of the two ends:
    // 85 on a scale from 70 to 100.
    if (r == kChartRows / 2) label = std::to_string((top + bottom) / 2);
    out += Right(label, kAxisWidth - 2) + " ┤";
    out += colour;
    std::string line;
    for (int d = 0; d < days; ++d) {
      std::string_view glyph = " ";
      if (by_day[static_cast<std::size_t>(d)]) {
        double v = std::max(*by_day[static_cast<std::size_t>(d)] - bottom, 0.0);
        // The bar's height in eighths of a cell, 64 for the full chart; `here` is what is left of
        // it for row r. On a scale from 0 to 160 a value of 90 gives 36: rows 1 to 4 are full, row
        // 5 gets 36 - 32 = 4, a half block, and row 6 gets -4, a blank. `top` must be above
        // `bottom`.
        double eighths = v / (top - bottom) * kChartRows * 8;
        int here = static_cast<int>(Rounded(eighths)) - (r - 1) * 8;
        if (here >= 8)
          glyph = kBlocks[8];
        else if (here > 0)
          glyph = kBlocks[static_cast<std::size_t>(here)];
        else if (r == 1)
          glyph = kBlocks[1];  // a day of practice shows even at the bottom
      }
      for (int b = 0; b < bar; ++b) line += glyph;
      if (d + 1 < days) line += std::string(static_cast<std::size_t>(gap), ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += st.Reset();
    out += "\n";
  }
  // No gap follows the last day: 30 days with a bar of 1 and a gap of 1 take 30 * 2 - 1 = 59
  // columns.
  const int span = days * (bar + gap) - gap;
  out += Right(std::to_string(bottom), kAxisWidth - 2) + " └";
  for (int c = 0; c < span; ++c) out += "─";
  out += "\n";
  // A date under every seventh day, counted back from today, centred under its
  // bar and kept inside the chart's width.
  const int right_end = kAxisWidth + span;
  // This line holds ASCII only, so a byte position is a column and replace can put a date at its
  // place. The bar rows hold multibyte blocks and could not be filled this way.
  std::string dates(static_cast<std::size_t>(right_end), ' ');
  for (int d = days - 1; d >= 0; d -= kWeekDays) {
    std::string md = DayText(first_day + d).substr(5);  // MM-DD
    // A date is 5 columns wide and so starts 2 before the middle of its bar. With a bar and a gap
    // of 1, day 29 would start at 7 + 58 - 2 = 63; the line is 66 wide, so the clamp moves it to
    // 61.
    int at = kAxisWidth + d * (bar + gap) + bar / 2 - 2;
    at = std::clamp(at, 0, right_end - static_cast<int>(md.size()));
    dates.replace(static_cast<std::size_t>(at), md.size(), md);
  }
  while (!dates.empty() && dates.back() == ' ') dates.pop_back();
  out += st.Dim();
  out += dates;
  out += st.Reset();
  out += "\n";
}

// The number of rows with a figure outside the course's range.
long OutOfRange(const std::vector<StoredResult>& results) {
  return std::count_if(results.begin(), results.end(),
                       [](const StoredResult& r) { return r.out_of_range; });
}

std::string OutOfRangeNote(long rows) {
  return std::to_string(rows) + (rows == 1 ? " result holds" : " results hold") +
         " figures the course cannot produce, shown at the nearest it can";
}

// A missing value becomes an empty field, which keeps it apart from a 0 in the CSV.
std::string Optional(const std::optional<int>& v) { return v ? std::to_string(*v) : ""; }

// The nearest existing folder at or above `path`'s folder.
std::string ExistingFolderOf(const std::string& path) {
  // Starts from the file's own path, so the first round takes off the file name. For /a/b/c.sqlite
  // with just /a there, it tries /a/b and then returns /a. A path without a slash means the
  // current directory.
  std::string folder = path;
  for (;;) {
    std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return ".";
    folder = slash == 0 ? "/" : folder.substr(0, slash);
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) return folder;
    // The root has nothing above it; without this a failing stat there would loop forever.
    if (folder == "/") return folder;
  }
}

// Whether a database could be made at `path`: an unnamed temporary file in the
// nearest existing folder (it leaves nothing behind). The cause when not.
std::optional<std::string> CannotCreate(const std::string& path) {
  std::string folder = ExistingFolderOf(path);
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return std::nullopt;
  }
  // File systems without unnamed files say nothing either way.
  if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return std::nullopt;
  return folder + ": " + std::strerror(errno);
}

// Whether the folder of the database is out of space (less than a few pages
// left for the next result and its log); the cause when it is.
std::optional<std::string> NoSpace(const std::string& path) {
  std::string folder = ExistingFolderOf(path);
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) != 0) return std::nullopt;
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Both are widened
  // before the product, which could overflow a 32-bit type.
  const unsigned long long free_bytes =
      static_cast<unsigned long long>(fs.f_bavail) * static_cast<unsigned long long>(fs.f_frsize);
  if (free_bytes >= 64 * 1024) return std::nullopt;
  return folder + ": " + std::strerror(ENOSPC) + " (" + std::to_string(free_bytes / 1024) +
         " KiB free)";
}

// Every result's keys from the database at `path`, in the order they ended.
bool ReadKeys(const std::string& path, std::string& error,
              const std::function<void(const RecordedKeys&)>& each) {
  Db db = OpenForReading(path, error);
  if (db == nullptr) return false;
  std::string cause;
  if (!ForEachRecordedKeys(db.get(), each, cause)) {
    error = path + ": " + cause;
    return false;
  }
  return true;
}

// The number of rows in the results table; none when it cannot be counted.
std::optional<long> CountRows(sqlite3* db) {
  sqlite3_stmt* raw = nullptr;
  if (Sqlite().prepare_v2(db, "SELECT count(*) FROM results", -1, &raw, nullptr) != SQLITE_OK)
    return std::nullopt;
  Stmt s(raw);
  if (Sqlite().step(s.get()) != SQLITE_ROW) return std::nullopt;
  return static_cast<long>(Sqlite().column_int64(s.get(), 0));
}

}  // namespace

bool LoadResults(const std::string& path, std::vector<StoredResult>& results, std::string& error) {
  return LoadResults(path, results, nullptr, error);
}

bool LoadResults(const std::string& path, std::vector<StoredResult>& results,
                 keystats::KeyModel* keys, std::string& error) {
  results.clear();
  Db db = OpenForReading(path, error);
  if (db == nullptr) return false;
  std::string cause;
  const int version = SchemaVersion(db.get(), cause);
  if (version == 0) return true;  // an empty file: no results yet
  // With the keys (kept from version 3 on) in the same pass, each result's beside
  // its row; the file then read through a memory map, without a copy of its pages.
  const bool with_keys = keys != nullptr && version >= 3;
  if (with_keys) Sqlite().exec(db.get(), "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
  // Room for them all at once: a year of practice is some hundred thousand rows.
  if (std::optional<long> rows = CountRows(db.get()); rows && *rows > 0)
    results.reserve(static_cast<std::size_t>(std::min(*rows, 10'000'000L)));
  sqlite3_stmt* raw = nullptr;
  const char* sql =
      with_keys ? "SELECT r.ended_at, r.front_end, r.language, r.drill, r.level, r.keyboard_row,"
                  " r.hand, r.number, r.keys, r.errors, r.success_percent, r.seconds, r.rate,"
                  " k.keys FROM results r LEFT JOIN result_keys k ON k.result_id = r.id"
                  " ORDER BY r.ended_at, r.id"
                : "SELECT ended_at, front_end, language, drill, level, keyboard_row, hand,"
                  " number, keys, errors, success_percent, seconds, rate FROM results"
                  " ORDER BY ended_at, id";
  if (Sqlite().prepare_v2(db.get(), sql, -1, &raw, nullptr) != SQLITE_OK) {
    error = path + ": " + Cause(db.get());
    return false;
  }
  Stmt s(raw);
  auto text = [&](int col) {
    const unsigned char* t = Sqlite().column_text(s.get(), col);
    return t != nullptr ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  };
  // Each figure held to the range the course can produce, so that no stored
  // value (a file changed by hand) overflows a conversion, a column or the
  // chart's scale; a row that needed it is marked.
  bool out_of_range = false;
  auto figure = [&](int col, const FigureRange& range) {
    double v = Sqlite().column_double(s.get(), col);
    if (!(v >= range.low) || v > range.high) {
      out_of_range = true;
      v = v > range.high ? range.high : range.low;
    }
    return v;
  };
  auto whole = [&](int col, const FigureRange& range) {
    return static_cast<int>(figure(col, range));
  };
  auto optional_whole = [&](int col, const FigureRange& range) -> std::optional<int> {
    if (Sqlite().column_type(s.get(), col) == SQLITE_NULL) return std::nullopt;
    return whole(col, range);
  };
  int rc;
  while ((rc = Sqlite().step(s.get())) == SQLITE_ROW) {
    StoredResult r;
    out_of_range = false;
    r.ended_at = text(0);
    r.front_end = text(1);
    r.language = text(2);
    r.drill = text(3);
    r.level = whole(4, kCounterRange);
    r.row = optional_whole(5, kRowRange);
    r.hand = text(6);
    r.number = whole(7, kCounterRange);
    r.keys = whole(8, kKeysRange);
    r.errors = whole(9, kCounterRange);
    r.success_percent = figure(10, kSuccessRange);
    r.seconds = optional_whole(11, kCounterRange);
    r.rate = optional_whole(12, kRateRange);
    r.out_of_range = out_of_range;
    if (with_keys) {
      const void* blob = Sqlite().column_blob(s.get(), 13);
      const int bytes = Sqlite().column_bytes(s.get(), 13);
      if (blob != nullptr && bytes > 0)
        keys->AddEncoded(
            r.language == "English",
            std::string_view(static_cast<const char*>(blob), static_cast<std::size_t>(bytes)));
    }
    results.push_back(std::move(r));
  }
  if (rc != SQLITE_DONE) {
    error = path + ": " + Cause(db.get());
    return false;
  }
  return true;
}

std::string FormatReport(const std::vector<StoredResult>& results, const ReportOptions& options,
                         const keystats::KeyModel* keys) {
  const Style st{options.colour};
  std::string out;
  if (results.empty()) {
    out +=
        "No results yet. Start the course with daktilorama and finish a key-location\n"
        "series, a sequence exercise or a text-practice exercise: every result it shows\n"
        "is kept, and this report shows your progress.\n";
    return out;
  }
  const long today = options.today;
  const long week_start = today - (kWeekDays - 1);
  const long chart_start = today - (kChartDays - 1);

  // Per language and drill, and by day: the figures the page shows too.
  keystats::ProgressTally tally(today);
  for (const StoredResult& r : results)
    tally.Add(r.ended_at, r.language, r.drill, r.success_percent, r.rate);
  const keystats::ProgressFigures figures = tally.Figures();

  out += st.Bold();
  out += "Typing progress: " + std::to_string(results.size()) +
         (results.size() == 1 ? " result" : " results") + ", " +
         Shown(results.front().ended_at.substr(0, 10)) + " to " +
         Shown(results.back().ended_at.substr(0, 10));
  out += st.Reset();
  out += "\n\n";

  // Columns: language 8, drill 13, results 7, then four of rate and four of
  // success, 25 each with a blank between: 79 in all. Under a row with rates,
  // the same in words per minute.
  out += std::string(28, ' ') + Left("   rate (keys per minute)", 25) + "     success (%)\n";
  out += st.Bold();
  out += Left("", 8) + Left("drill", 13) + Right("results", 7);
  for (int i = 0; i < 2; ++i) {
    out += Right("first", 6) + Right("best", 6) + Right("latest", 7) + Right("week", 6);
    if (i == 0) out += " ";
  }
  out += st.Reset();
  out += "\n";
  for (const keystats::GroupFigures& g : figures.groups) {
    auto week = [](const keystats::SeriesFigures& s) { return s.week; };
    out +=
        Left(Shown(g.language), 8) + Left(Shown(g.drill), 13) + Right(std::to_string(g.results), 7);
    out += st.Rate();
    out += Right(Cell(g.rate.first, ""), 6) + Right(Cell(g.rate.best, ""), 6) +
           Right(Cell(g.rate.latest, ""), 7) + Right(Cell(week(g.rate), ""), 6) + " ";
    out += st.Success();
    out += Right(Cell(g.success.first, "%"), 6) + Right(Cell(g.success.best, "%"), 6) +
           Right(Cell(g.success.latest, "%"), 7) + Right(Cell(week(g.success), "%"), 6);
    out += st.Reset();
    out += "\n";
    if (g.rate.first) {
      out += Left("", 8) + Left("in words per minute", 20);
      out += st.Rate();
      out += Right(WordsCell(g.rate.first), 6) + Right(WordsCell(g.rate.best), 6) +
             Right(WordsCell(g.rate.latest), 7) + Right(WordsCell(week(g.rate)), 6);
      out += st.Reset();
      out += "\n";
    }
  }
  out += "\"week\" is the average of the last 7 days, " + DayText(week_start) + " to " +
         DayText(today) + ".\n";
  if (long odd = OutOfRange(results); odd > 0) out += OutOfRangeNote(odd) + ".\n";
  out += "\n";

  // The charts: as many of the last 30 days as the width takes, each day a bar
  // and a gap, as wide as the width allows.
  const int plot = std::max(options.width - kAxisWidth - 1, 1);
  const int per_day = std::max(plot / kChartDays, 1);
  const int days = std::min(kChartDays, plot / per_day);
  const int bar = per_day > 1 ? per_day - 1 : 1;
  const int gap = per_day > 1 ? 1 : 0;
  const long first_day = today - (days - 1);
  std::vector<std::optional<double>> rates, successes;
  double max_rate = 0, min_success = 100;
  bool any = false;
  for (long d = first_day; d <= today; ++d) {
    const keystats::DayFigures& day = figures.days[static_cast<std::size_t>(d - chart_start)];
    rates.push_back(day.rate);
    successes.push_back(day.success);
    if (rates.back()) max_rate = std::max(max_rate, *rates.back());
    if (successes.back()) min_success = std::min(min_success, *successes.back());
    any = any || successes.back();
  }
  if (!any) {
    out += "No practice in the last " + std::to_string(days) + " days (" + DayText(first_day) +
           " to " + DayText(today) + ").\n";
    if (keys != nullptr) AppendKeySections(out, *keys, options);
    return out;
  }
  out += "Daily averages over the last " + std::to_string(days) + " days, " + DayText(first_day) +
         " to " + DayText(today) + ":\n\n";
  if (max_rate > 0) {
    Chart(out, "Rate, keys per minute (sequence drill and text practice)", rates, 0,
          ScaleTop(max_rate), bar, gap, first_day, st.Rate(), st);
    out += "\n";
  }
  // Success from 10 below the worst day (in tens, 0 at the lowest), so that the
  // days differ on the chart.
  int floor10 = static_cast<int>(std::floor(std::max(min_success, 0.0) / 10)) * 10 - 10;
  Chart(out, "Success, % (every drill)", successes, std::clamp(floor10, 0, 80), 100, bar, gap,
        first_day, st.Success(), st);
  if (keys != nullptr) AppendKeySections(out, *keys, options);
  return out;
}

std::string FormatCsv(const std::vector<StoredResult>& results) {
  std::string out =
      "ended_at,front_end,language,drill,level,keyboard_row,hand,number,keys,errors,"
      "success_percent,seconds,rate\r\n";
  for (const StoredResult& r : results) {
    out += CsvText(r.ended_at) + "," + CsvText(r.front_end) + "," + CsvText(r.language) + "," +
           CsvText(r.drill) + "," + std::to_string(r.level) + "," + Optional(r.row) + "," +
           CsvText(r.hand) + "," + std::to_string(r.number) + "," + std::to_string(r.keys) + "," +
           std::to_string(r.errors) + "," + Format("%.2f", r.success_percent) + "," +
           Optional(r.seconds) + "," + Optional(r.rate) + "\r\n";
  }
  return out;
}

ProgressOutput ProgressCommand(const std::string& db_path, bool csv, const ReportOptions& options) {
  ProgressOutput o;
  // Every message is one line whatever its parts hold: the path, the note's
  // text and SQLite's messages (which may quote the file's own names) are shown
  // with their control characters spelled out.
  auto message = [](std::string_view text) { return "daktilorama: " + Shown(text) + "\n"; };
  if (db_path.empty()) {
    o.err = message(NoDefaultPlace());
    o.exit_code = 1;
    return o;
  }
  std::optional<FailureNote> note = ReadFailureNote(db_path);
  std::string note_line;
  if (note) {
    note_line = message("a result could not be recorded" +
                        (note->when.empty() ? std::string() : " (" + note->when + " UTC)") + ": " +
                        note->cause);
  }
  std::vector<StoredResult> results;
  keystats::KeyModel model(options.target_rate);
  struct stat st {};
  // Whatever is there, a link to nothing too, is for the database to judge.
  if (::lstat(db_path.c_str(), &st) != 0) {
    if (errno == ENOENT) {
      if (std::optional<std::string> why = CannotCreate(db_path)) {
        o.err = message("results cannot be recorded: " + *why);
        o.exit_code = 1;
        return o;
      }
    } else {
      o.err = message("results cannot be recorded: " + db_path + ": " + std::strerror(errno));
      o.exit_code = 1;
      return o;
    }
  } else {
    // The report reads every result's keys into the key model with its row.
    std::string error;
    if (!LoadResults(db_path, results, csv ? nullptr : &model, error)) {
      o.err = message("cannot read the progress database: " + error);
      o.exit_code = 1;
      return o;
    }
  }
  const bool exists = ::stat(db_path.c_str(), &st) == 0;
  if (csv && options.keys) {
    // A line per key, written out in pieces when a writer is given.
    o.out = KeysCsvHeader();
    bool writing = true;
    auto flush = [&](std::size_t above) {
      if (!options.write || o.out.size() <= above) return;
      writing = writing && options.write(o.out);
      o.out.clear();
    };
    std::string error;
    if (exists && !ReadKeys(db_path, error, [&](const RecordedKeys& r) {
          if (!writing) return;
          AppendKeysCsvRows(o.out, r);
          flush(1 << 20);
        })) {
      o.out.clear();
      o.err = message("cannot read the progress database: " + error);
      o.exit_code = 1;
      return o;
    }
    flush(0);
  } else if (csv) {
    o.out = FormatCsv(results);
  } else {
    o.out = FormatReport(results, options, &model);
  }
  o.err = note_line;
  // The report says so in its table; the CSV, which a program reads, beside it.
  if (long odd = OutOfRange(results); csv && odd > 0) o.err += message(OutOfRangeNote(odd));
  if (note_line.empty()) {
    // A full disk takes no note of itself either.
    if (std::optional<std::string> why = NoSpace(db_path))
      o.err = message("results may not be recorded: " + *why);
  }
  return o;
}

}  // namespace dk::progress
