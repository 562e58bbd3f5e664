// The progress figures from a small table of results: first, best, latest and the
// week's average per language and drill, the 30 days with their empty days, the
// report's rounding in the page's JSON, and the page's result lines.
#include "keystats/progress_figures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace dk::keystats {
namespace {

struct Row {
  const char* ended_at;
  const char* language;
  const char* drill;
  double success;
  std::optional<int> rate;
};

// In the order they ended; today is 2026-03-15, the week from 03-09, the chart
// from 02-14.
const std::vector<Row> kRows = {
    {"2026-01-10T10:00:00Z", "English", "sequence", 90, 100},    // before the chart
    {"2026-02-01T08:00:00Z", "Hebrew", "sequence", -2.5, 40},    // before the chart
    {"2026-02-14T07:00:00Z", "Hebrew", "key location", 50, {}},  // the chart's first day
    {"2026-03-01T09:30:00Z", "English", "sequence", 95.5, 140},  // in the chart, not the week
    {"2026-03-09T00:00:00Z", "English", "sequence", 80, 120},    // the week's first day
    {"2026-03-12T12:00:00Z", "Hebrew", "weak keys", 70, 90},
    {"not a date", "English", "text practice", 50, 10},  // counts, in no day
    {"2026-03-15T23:59:59Z", "English", "sequence", 100, 130},
    {"2026-03-15T08:00:00Z", "Hebrew", "key location", 60, {}},
    {"2026-03-16T01:00:00Z", "English", "sequence", 20, 10},  // after today: no day
};

ProgressFigures Tallied() {
  ProgressTally tally(*DayNumber("2026-03-15"));
  for (const Row& r : kRows) tally.Add(r.ended_at, r.language, r.drill, r.success, r.rate);
  return tally.Figures();
}

TEST(ProgressFigures, GroupsInTheCoursesOrderWithFirstBestLatestAndWeek) {
  ProgressFigures f = Tallied();
  EXPECT_EQ(f.results, 10);
  EXPECT_EQ(DayText(f.week_start), "2026-03-09");
  EXPECT_EQ(DayText(f.chart_start), "2026-02-14");
  struct Expected {
    const char* language;
    const char* drill;
    int results;
    SeriesFigures rate, success;
  };
  const std::vector<Expected> expected = {
      {"English", "sequence", 5, {100, 140, 10, 125}, {90, 100, 20, 90}},
      {"English", "text practice", 1, {10, 10, 10, {}}, {50, 50, 50, {}}},
      {"Hebrew", "key location", 2, {}, {50, 60, 60, 60}},
      {"Hebrew", "sequence", 1, {40, 40, 40, {}}, {-2.5, -2.5, -2.5, {}}},
      {"Hebrew", "weak keys", 1, {90, 90, 90, 90}, {70, 70, 70, 70}},
  };
  ASSERT_EQ(f.groups.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const GroupFigures& g = f.groups[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(std::string(e.language) + " " + e.drill);
    EXPECT_EQ(g.language, e.language);
    EXPECT_EQ(g.drill, e.drill);
    EXPECT_EQ(g.results, e.results);
    for (auto [got, want] : {std::pair{g.rate, e.rate}, std::pair{g.success, e.success}}) {
      EXPECT_EQ(got.first, want.first);
      EXPECT_EQ(got.best, want.best);
      EXPECT_EQ(got.latest, want.latest);
      EXPECT_EQ(got.week, want.week);
    }
  }
}

TEST(ProgressFigures, ThirtyDaysWithTheEmptyDaysEmpty) {
  ProgressFigures f = Tallied();
  ASSERT_EQ(f.days.size(), 30u);
  EXPECT_EQ(DayText(f.days.front().day), "2026-02-14");
  EXPECT_EQ(DayText(f.days.back().day), "2026-03-15");
  // Day index: rate, success (every drill and language averaged together).
  struct Day {
    std::size_t index;
    std::optional<double> rate, success;
  };
  const std::vector<Day> practised = {
      {0, {}, 50},      // 02-14: key location only, no rate
      {15, 140, 95.5},  // 03-01
      {23, 120, 80},    // 03-09
      {26, 90, 70},     // 03-12
      {29, 130, 80},    // 03-15: (100 + 60) / 2, the rate of the one with a rate
  };
  std::size_t empty = 0;
  for (std::size_t i = 0; i < f.days.size(); ++i) {
    EXPECT_EQ(f.days[i].day, f.chart_start + static_cast<long>(i));
    auto it = std::find_if(practised.begin(), practised.end(),
                           [&](const Day& d) { return d.index == i; });
    if (it == practised.end()) {
      EXPECT_FALSE(f.days[i].rate) << i;
      EXPECT_FALSE(f.days[i].success) << i;
      ++empty;
      continue;
    }
    EXPECT_EQ(f.days[i].rate, it->rate) << i;
    EXPECT_EQ(f.days[i].success, it->success) << i;
  }
  EXPECT_EQ(empty, 25u);
}

TEST(ProgressFigures, RoundedHalfAwayFromZero) {
  EXPECT_EQ(RoundedFigure(2.5), 3);
  EXPECT_EQ(RoundedFigure(-2.5), -3);
  EXPECT_EQ(RoundedFigure(-2.49), -2);
  EXPECT_EQ(RoundedFigure(99.5), 100);
  EXPECT_EQ(RoundedFigure(0), 0);
}

TEST(ProgressFigures, JsonRoundsTheTableAndKeepsTheDaysAverages) {
  const std::string json = ProgressJson(Tallied());
  EXPECT_EQ(json.rfind("{\"today\":\"2026-03-15\",\"week_start\":\"2026-03-09\",\"results\":10,"
                       "\"groups\":[{\"language\":\"English\",\"drill\":\"sequence\","
                       "\"results\":5,\"rate\":{\"first\":100,\"best\":140,\"latest\":10,"
                       "\"week\":125},\"success\":{\"first\":90,\"best\":100,\"latest\":20,"
                       "\"week\":90}},",
                       0),
            0u)
      << json;
  EXPECT_NE(json.find("{\"language\":\"Hebrew\",\"drill\":\"key location\",\"results\":2,"
                      "\"rate\":{\"first\":null,\"best\":null,\"latest\":null,\"week\":null},"),
            std::string::npos)
      << json;
  // -2.5% shows as the report shows it: -3%.
  EXPECT_NE(json.find("\"drill\":\"sequence\",\"results\":1,\"rate\":{\"first\":40,\"best\":40,"
                      "\"latest\":40,\"week\":null},\"success\":{\"first\":-3,"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"days\":[{\"date\":\"2026-02-14\",\"rate\":null,\"success\":50},"
                      "{\"date\":\"2026-02-15\",\"rate\":null,\"success\":null},"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("{\"date\":\"2026-03-01\",\"rate\":140,\"success\":95.5}"),
            std::string::npos);
  const std::string last = "{\"date\":\"2026-03-15\",\"rate\":130,\"success\":80}]}";
  ASSERT_GE(json.size(), last.size());
  EXPECT_EQ(json.substr(json.size() - last.size()), last);
}

TEST(ProgressFigures, ThePagesLinesGiveTheSameFigures) {
  std::string lines;
  for (const Row& r : kRows) {
    char success[32];
    std::snprintf(success, sizeof success, "%g", r.success);
    lines += std::string(r.ended_at) + "\t" + r.language + "\t" + r.drill + "\t" + success + "\t" +
             (r.rate ? std::to_string(*r.rate) : "") + "\n";
  }
  ProgressTally tally(*DayNumber("2026-03-15"));
  ASSERT_TRUE(AddResultLines(tally, lines));
  EXPECT_EQ(ProgressJson(tally.Figures()), ProgressJson(Tallied()));
}

TEST(ProgressFigures, ThePagesLinesHeldToTheCoursesRangeOrRefused) {
  ProgressTally tally(*DayNumber("2026-03-15"));
  // The second line's rate is not a whole number: the whole text is refused.
  EXPECT_FALSE(AddResultLines(tally,
                              "2026-03-15T10:00:00Z\tEnglish\tsequence\t150\t99999\n"
                              "2026-03-15T11:00:00Z\tEnglish\tsequence\t-5000\t1e3\n"));
  EXPECT_EQ(tally.Figures().results, 0);
  // Without a last newline; a rate and a success beyond what the course produces.
  ASSERT_TRUE(AddResultLines(tally,
                             "2026-03-15T10:00:00Z\tEnglish\tsequence\t150\t99999\n"
                             "2026-03-15T11:00:00Z\tEnglish\tsequence\t-5000\t"));
  ProgressFigures f = tally.Figures();
  ASSERT_EQ(f.groups.size(), 1u);
  EXPECT_EQ(f.groups[0].results, 2);
  EXPECT_EQ(f.groups[0].rate.best, kRateRange.high);
  EXPECT_EQ(f.groups[0].success.first, kSuccessRange.high);
  EXPECT_EQ(f.groups[0].success.latest, kSuccessRange.low);

  for (const char* bad : {"2026-03-15\tEnglish\tsequence\t90\n",            // four fields
                          "2026-03-15\tEnglish\tsequence\t\t90\n",          // no success
                          "2026-03-15\tEnglish\tsequence\tnan\t90\n",       // not a number
                          "2026-03-15\tEnglish\tsequence\t90%\t90\n",       // not a number
                          "2026-03-15\tEnglish\tsequence\t90\t9.5\n",       // a rate not whole
                          "2026-03-15\tEnglish\tsequence\t90\t90\tx\n"}) {  // six fields
    ProgressTally t(*DayNumber("2026-03-15"));
    EXPECT_TRUE(AddResultLines(t, "2026-03-14\tHebrew\tsequence\t90\t90\n"));
    EXPECT_FALSE(AddResultLines(t, bad)) << bad;
    EXPECT_EQ(t.Figures().results, 1) << bad;
  }
  ProgressTally empty(0);
  EXPECT_TRUE(AddResultLines(empty, ""));
  EXPECT_EQ(empty.Figures().results, 0);
}

}  // namespace
}  // namespace dk::keystats
