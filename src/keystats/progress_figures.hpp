// The progress figures of a learner's results: per language and drill the number
// of results and the first, best, latest and last-week average of rate and
// success, and both averaged by day over the last 30 days. Results in, figures
// out: the terminal's report and the browser page both show these. Dates are UTC
// days; today is given, not read from the clock.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dk::keystats {

inline constexpr int kChartDays = 30;
inline constexpr int kWeekDays = 7;

// The range of a figure the course can produce.
struct FigureRange {
  double low, high;
};
// Success: 100% down to what the results table's cell shows; a rate: keys a
// minute of the longest line (255 keys) in one second; keys: a line; the keyboard
// row: 1 to 4; the other counters: the course's integers.
inline constexpr FigureRange kSuccessRange{-999, 100};
inline constexpr FigureRange kRateRange{0, 60 * 255};
inline constexpr FigureRange kKeysRange{0, 255};
inline constexpr FigureRange kRowRange{1, 4};
inline constexpr FigureRange kCounterRange{0, 32767};

// Days since 1970-01-01 of 'YYYY-MM-DD...'; nullopt when it does not start so.
std::optional<long> DayNumber(std::string_view date);
// 'YYYY-MM-DD' of a day number.
std::string DayText(long day);

// Rounded half away from zero, as the report and the page show a figure.
long RoundedFigure(double v);

// The figures of one value (rate or success) over a group's results.
struct SeriesFigures {
  std::optional<double> first, best, latest;
  std::optional<double> week;  // the average of the last 7 days
};

struct GroupFigures {
  std::string language, drill;
  int results = 0;
  SeriesFigures rate, success;
};

// One day's averages over every result of the day; nullopt: none.
struct DayFigures {
  long day = 0;
  std::optional<double> rate, success;
};

struct ProgressFigures {
  long today = 0, week_start = 0, chart_start = 0;
  long results = 0;
  // In order: by language (English before Hebrew), then the drills as the course
  // offers them (key location, sequence, text practice, weak keys).
  std::vector<GroupFigures> groups;
  std::vector<DayFigures> days;  // chart_start to today, kChartDays of them
};

// The figures, fed a result at a time in the order they ended.
class ProgressTally {
 public:
  explicit ProgressTally(long today);
  // `ended_at` 'YYYY-MM-DD...' (a result without such a date counts, but in no
  // day); `rate` in keys per minute where the drill has one.
  void Add(std::string_view ended_at, std::string_view language, std::string_view drill,
           double success_percent, std::optional<int> rate);
  ProgressFigures Figures() const;

 private:
  struct Series {
    std::optional<double> first, best, latest;
    double week_sum = 0;
    int week_count = 0;
    void Add(double v, bool in_week);
    SeriesFigures Figures() const;
  };
  struct Group {
    std::string language, drill;
    int order = 0;
    int results = 0;
    Series rate, success;
  };
  long today_;
  long results_ = 0;
  std::vector<Group> groups_;
  std::vector<double> rate_sum_, success_sum_;
  std::vector<int> rate_n_, success_n_;
};

// The page's results as one text, a line per result in the order they ended, its
// fields parted by tabs: ended_at, language, drill, success in percent, rate in
// keys per minute (empty: none). Each figure is held to the range the course can
// produce. False (and nothing added) when a line is not such a result.
bool AddResultLines(ProgressTally& tally, std::string_view lines);

// The figures as JSON for the page to draw; each table figure rounded as the
// report shows it, each day's averages as they are:
//   {"today":"2026-03-15","week_start":"2026-03-09","results":80,
//    "groups":[{"language":"English","drill":"sequence","results":66,
//    "rate":{"first":62,"best":120,"latest":120,"week":110},
//    "success":{"first":97,"best":100,"latest":90,"week":95}},...],
//    "days":[{"date":"2026-02-14","rate":null,"success":null},...]}
// A figure without a value is null.
std::string ProgressJson(const ProgressFigures& figures);

}  // namespace dk::keystats
