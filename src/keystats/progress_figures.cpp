/*
 * Turns typing results, fed in the order they ended, into figures per group and per day, then into
 * JSON. Text lines are parsed as a batch and handed to the tally, which keeps running sums and
 * counts instead of the results, so figures can be taken at one point and more results added
 * afterwards. Dates become day numbers, which makes window tests and array indexes plain
 * subtraction. The day given at construction fixes both windows for the tally's life.
 */
#include "keystats/progress_figures.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "keystats/json.hpp"

namespace dk::keystats {

namespace {

// The sort rank of a drill within its language; a name not listed gets 4 and so comes after the
// known ones.
int DrillOrder(std::string_view drill) {
  if (drill == "key location") return 0;
  if (drill == "sequence") return 1;
  if (drill == "text practice") return 2;
  if (drill == "weak keys") return 3;
  return 4;
}

void AppendRounded(std::string& out, const std::optional<double>& v) {
  out += v ? std::to_string(RoundedFigure(*v)) : "null";
}

void AppendAverage(std::string& out, const std::optional<double>& v) {
  if (!v) {
    out += "null";
    return;
  }
  AppendJsonNumber(out, *v);
}

void AppendSeries(std::string& out, const SeriesFigures& s) {
  out += "{\"first\":";
  AppendRounded(out, s.first);
  out += ",\"best\":";
  AppendRounded(out, s.best);
  out += ",\"latest\":";
  AppendRounded(out, s.latest);
  out += ",\"week\":";
  AppendRounded(out, s.week);
  out += '}';
}

double InRange(double v, FigureRange range) { return std::clamp(v, range.low, range.high); }

}  // namespace

std::optional<long> DayNumber(std::string_view date) {
  int y = 0;
  unsigned m = 0, d = 0;
  if (date.size() < 10) return std::nullopt;
  // The stored form, 'YYYY-MM-DD', read digit by digit (the report reads one a
  // result); anything else as sscanf reads it.
  auto digit = [&](std::size_t i) { return date[i] >= '0' && date[i] <= '9'; };
  if (digit(0) && digit(1) && digit(2) && digit(3) && date[4] == '-' && digit(5) && digit(6) &&
      date[7] == '-' && digit(8) && digit(9)) {
    auto n = [&](std::size_t i) { return static_cast<unsigned>(date[i] - '0'); };
    y = static_cast<int>(n(0) * 1000 + n(1) * 100 + n(2) * 10 + n(3));
    m = n(5) * 10 + n(6);
    d = n(8) * 10 + n(9);
  } else if (std::sscanf(std::string(date).c_str(), "%4d-%2u-%2u", &y, &m, &d) != 3) {
    return std::nullopt;
  }
  std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
  // 2026-02-30 passes the digit test but is refused here; sys_days would have carried it over into
  // March.
  if (!ymd.ok()) return std::nullopt;
  return std::chrono::sys_days{ymd}.time_since_epoch().count();
}

std::string DayText(long day) {
  std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{day}}};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return buf;
}

// Without the maths library, which the program then does not load at all.
long RoundedFigure(double v) {
  // Works on the magnitude, so truncation and the half test serve both signs: -2.5 gives 2, then
  // 3, then -3.
  double a = v < 0 ? -v : v;
  auto whole = static_cast<long>(a);
  if (a - static_cast<double>(whole) >= 0.5) ++whole;
  return v < 0 ? -whole : whole;
}

// Depends on the order of calls: `first` is set once and `latest` is overwritten each time, so
// results must arrive oldest first.
void ProgressTally::Series::Add(double v, bool in_week) {
  if (!first) first = v;
  best = best ? std::max(*best, v) : v;
  latest = v;
  if (in_week) {
    week_sum += v;
    ++week_count;
  }
}

SeriesFigures ProgressTally::Series::Figures() const {
  SeriesFigures f{first, best, latest, std::nullopt};
  if (week_count > 0) f.week = week_sum / week_count;
  return f;
}

ProgressTally::ProgressTally(long today)
    : today_(today),
      rate_sum_(kChartDays),
      success_sum_(kChartDays),
      rate_n_(kChartDays),
      success_n_(kChartDays) {}

void ProgressTally::Add(std::string_view ended_at, std::string_view language,
                        std::string_view drill, double success_percent, std::optional<int> rate) {
  // Both windows include today, hence the minus one: with today 2026-03-15 the week starts on
  // 03-09 and the chart on 02-14.
  const long week_start = today_ - (kWeekDays - 1);
  const long chart_start = today_ - (kChartDays - 1);
  std::optional<long> day = DayNumber(ended_at);
  // A result dated after today, or without a readable date, is outside the week but still counts
  // in its group's total, first, best and latest.
  const bool in_week = day && *day >= week_start && *day <= today_;
  const int order = DrillOrder(drill);
  auto it = std::find_if(groups_.begin(), groups_.end(), [&](const Group& g) {
    return g.order == order && g.language == language && g.drill == drill;
  });
  if (it == groups_.end()) {
    groups_.push_back(Group{std::string(language), std::string(drill), order, 0, {}, {}});
    it = groups_.end() - 1;
  }
  ++results_;
  ++it->results;
  it->success.Add(success_percent, in_week);
  if (rate) it->rate.Add(*rate, in_week);
  // The bounds keep the index within 0 to kChartDays - 1: chart_start gives 0 and today 29.
  if (day && *day >= chart_start && *day <= today_) {
    auto i = static_cast<std::size_t>(*day - chart_start);
    success_sum_[i] += success_percent;
    ++success_n_[i];
    if (rate) {
      rate_sum_[i] += *rate;
      ++rate_n_[i];
    }
  }
}

ProgressFigures ProgressTally::Figures() const {
  ProgressFigures f;
  f.today = today_;
  f.week_start = today_ - (kWeekDays - 1);
  f.chart_start = today_ - (kChartDays - 1);
  f.results = results_;
  std::vector<const Group*> order;
  for (const Group& g : groups_) order.push_back(&g);
  // Sorts pointers, leaving the tally's own groups in place. The drill name settles ties between
  // drills that share rank 4, so their order does not depend on which was met first.
  std::sort(order.begin(), order.end(), [](const Group* a, const Group* b) {
    return std::tie(a->language, a->order, a->drill) < std::tie(b->language, b->order, b->drill);
  });
  for (const Group* g : order)
    f.groups.push_back(
        {g->language, g->drill, g->results, g->rate.Figures(), g->success.Figures()});
  for (int d = 0; d < kChartDays; ++d) {
    auto i = static_cast<std::size_t>(d);
    DayFigures day{f.chart_start + d, std::nullopt, std::nullopt};
    // Rate and success have separate counts because a result may lack a rate: successes of 90 and
    // 100 with a single rate of 60 average to 95 and 60.
    if (rate_n_[i] > 0) day.rate = rate_sum_[i] / rate_n_[i];
    if (success_n_[i] > 0) day.success = success_sum_[i] / success_n_[i];
    f.days.push_back(day);
  }
  return f;
}

// Parses every line before adding any, so a bad last line leaves the tally untouched. The parsed
// views point into `lines`, which must stay alive until the second loop ends. Empty text is valid
// and adds nothing.
bool AddResultLines(ProgressTally& tally, std::string_view lines) {
  struct Line {
    std::string_view ended_at, language, drill;
    double success;
    std::optional<int> rate;
  };
  std::vector<Line> parsed;
  while (!lines.empty()) {
    std::size_t end = lines.find('\n');
    std::string_view line = lines.substr(0, end);
    // A newline at the very end leaves nothing more to parse, but an empty line in the middle is
    // one empty field and fails the count below.
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    std::array<std::string_view, 5> fields;
    std::size_t n = 0;
    for (;;) {
      std::size_t tab = line.find('\t');
      if (n == fields.size()) return false;
      fields[n++] = line.substr(0, tab);
      if (tab == std::string_view::npos) break;
      line.remove_prefix(tab + 1);
    }
    if (n != fields.size()) return false;
    // Success as the page's numbers print (strtod, which reads "97.5" and "1e-7").
    char success_text[32];
    if (fields[3].empty() || fields[3].size() >= sizeof success_text) return false;
    fields[3].copy(success_text, fields[3].size());
    success_text[fields[3].size()] = '\0';
    char* stop = nullptr;
    double success = std::strtod(success_text, &stop);
    // Trailing characters are refused, and so is NaN, the one value unequal to itself, which the
    // clamp would let through. An infinity passes here and is held to the range below.
    if (*stop != '\0' || !(success == success)) return false;
    std::optional<int> rate;
    if (!fields[4].empty()) {
      long long v = 0;
      auto [p, ec] = std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), v);
      // A number too big for long long is an error and refuses the text; one that fits but is out
      // of range is clamped, 20000 to 15300, before it is narrowed to int.
      if (ec != std::errc() || p != fields[4].data() + fields[4].size()) return false;
      rate = static_cast<int>(InRange(static_cast<double>(v), kRateRange));
    }
    parsed.push_back({fields[0], fields[1], fields[2], InRange(success, kSuccessRange), rate});
  }
  for (const Line& l : parsed) tally.Add(l.ended_at, l.language, l.drill, l.success, l.rate);
  return true;
}

std::string ProgressJson(const ProgressFigures& f) {
  std::string out = "{\"today\":\"" + DayText(f.today) + "\",\"week_start\":\"" +
                    DayText(f.week_start) + "\",\"results\":" + std::to_string(f.results) +
                    ",\"groups\":[";
  for (std::size_t i = 0; i < f.groups.size(); ++i) {
    const GroupFigures& g = f.groups[i];
    if (i > 0) out += ',';
    out += "{\"language\":";
    AppendJsonString(out, g.language);
    out += ",\"drill\":";
    AppendJsonString(out, g.drill);
    out += ",\"results\":" + std::to_string(g.results) + ",\"rate\":";
    AppendSeries(out, g.rate);
    out += ",\"success\":";
    AppendSeries(out, g.success);
    out += '}';
  }
  out += "],\"days\":[";
  // A day without results still gets its entry, with nulls, so the page can draw the days by
  // position.
  for (std::size_t i = 0; i < f.days.size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"date\":\"" + DayText(f.days[i].day) + "\",\"rate\":";
    AppendAverage(out, f.days[i].rate);
    out += ",\"success\":";
    AppendAverage(out, f.days[i].success);
    out += '}';
  }
  out += "]}";
  return out;
}

}  // namespace dk::keystats
