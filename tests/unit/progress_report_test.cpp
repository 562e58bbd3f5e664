// The progress report on a fixture database written through the store: golden
// text at 80 and 120 columns and golden CSV for a fixed today; every line fits
// the width it was made for; colour only adds escapes; an empty or missing
// database tells how to start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/results.hpp"
#include "progress/report.hpp"
#include "progress/store.hpp"
#include "support/script_platform.hpp"

namespace dk {
namespace {

namespace fs = std::filesystem;

// Golden files, the "03-15" search and the 30-day range below all depend on this date, so they
// must change together with it.
constexpr const char* kToday = "2026-03-15";

// Results over six weeks up to today, some days without practice: English
// sequence drills getting faster, Hebrew key-location series getting surer,
// a little English text practice, and one Hebrew sequence drill long ago.
void WriteFixture(const std::string& path) {
  progress::SqliteResultStore store(path);
  const long today = *progress::DayNumber(kToday);
  // Here day counts back from today, and the result is in seconds since 1970 in UTC: at(0, 31) is
  // 09:31 on 2026-03-15.
  auto at = [&](long day, int minute) { return (today - day) * 86400 + 9 * 3600 + minute * 60; };
  for (long back = 41; back >= 0; --back) {
    // Skips 38, 33 and so on down to 3 days back, and yesterday, so the charts have gaps near
    // their right end too.
    if (back % 5 == 3 || back == 1) continue;  // days without practice
    // Grows from 0 on the oldest day to 41 today; the figures below improve with it.
    const int step = static_cast<int>(41 - back);
    for (int n = 1; n <= 2; ++n) {
      Result q;
      q.drill = Result::Drill::kSequence;
      q.english = true;
      q.level = 1;
      q.row = 3;
      q.side = 'R';
      q.number = n;
      q.keys = 30;
      q.errors = (step + n) % 4;
      q.success_percent = (30.0 - q.errors) / 30.0 * 100.0;
      // Runs from 29 (step 0, n 1) down to 30 - 13 - 2 = 15 (step 41, n 2), so the division for
      // the rate never meets zero. The rate climbs from about 62 to 120.
      q.seconds = 30 - step / 3 - n;
      q.rate = 60 * q.keys / *q.seconds;
      q.ended_at = at(back, n);
      q.front_end = "terminal";
      store.Record(q);
    }
    // Days skipped above stay skipped here: 33, 18 and 3 are multiples of three but get no series.
    // This drill is not timed, so seconds and rate stay unset.
    if (back % 3 == 0) {
      Result k;
      k.drill = Result::Drill::kKeyLocation;
      k.english = false;
      k.level = 2;
      k.number = 1;
      k.keys = 20;
      // Falls from 8 to 8 - 41 / 5 = 0 today; the lower bound matters only if the fixture is made
      // to span more days.
      k.errors = std::max(0, 8 - step / 5);
      k.success_percent = (20.0 - k.errors) / 20.0 * 100.0;
      k.ended_at = at(back, 10);
      k.front_end = back < 10 ? "window" : "terminal";
      store.Record(k);
    }
  }
  Result t;
  t.drill = Result::Drill::kTextPractice;
  t.english = true;
  t.level = 4;
  t.number = 1;
  t.keys = 41;
  t.errors = 3;
  t.success_percent = (41.0 - 3) / 41.0 * 100.0;
  t.seconds = 0;  // too quick for the clock: no rate
  t.ended_at = at(2, 30);
  t.front_end = "terminal";
  store.Record(t);
  // The same object is recorded again, so drill, level, keys and errors carry over from the first
  // record. The rate is 60 * 41 / 25, cut to 98.
  t.seconds = 25;
  t.rate = 98;
  t.ended_at = at(0, 31);
  store.Record(t);
  Result old;
  old.drill = Result::Drill::kSequence;
  old.english = false;
  old.level = 2;
  old.number = 1;
  old.keys = 25;
  old.errors = 5;
  old.success_percent = 80;
  old.seconds = 30;
  old.rate = 50;
  // Far outside the 30 days of the charts, so this row can only show in the table.
  old.ended_at = at(200, 0);
  old.front_end = "terminal";
  store.Record(old);
  // A fatal failure here leaves only this function; the calling test goes on.
  ASSERT_EQ(store.Failure(), "");
}

class ProgressReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run side by side out of each other's
    // folder. A leftover folder with the same name is cleared before use.
    dir = fs::temp_directory_path() /
          ("dk-report-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Only the path is set; no file is made, which the test of a missing database relies on.
    db = (dir / "progress.sqlite").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  progress::ReportOptions Options(int width, bool colour = false) {
    progress::ReportOptions o;
    o.width = width;
    o.colour = colour;
    o.today = *progress::DayNumber(kToday);
    return o;
  }
  static void ExpectGolden(const std::string& name, const std::string& actual) {
    std::string golden = test::ReadGolden(name);
    // The actual text is written only on a mismatch, and before the check, so it is there when the
    // message points to it. The check is not fatal, so one run can leave the files for both widths
    // and the CSV.
    if (golden != actual) test::WriteActual(name, actual);
    EXPECT_EQ(actual, golden) << "see tests/golden/" << name << ".actual";
  }
  fs::path dir;
  std::string db;
};

// Characters (not bytes) of the longest line.
std::size_t Widest(const std::string& text) {
  std::size_t widest = 0, here = 0;
  for (unsigned char c : text) {
    if (c == '\n') {
      widest = std::max(widest, here);
      here = 0;
    } else if ((c & 0xC0) != 0x80) {
      // UTF-8 continuation bytes (10xxxxxx) are passed over, so "┤", three bytes long, counts as
      // one character.
      ++here;
    }
  }
  // Takes in a last line that has no newline.
  return std::max(widest, here);
}

std::string WithoutEscapes(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b') {
      while (i < text.size() && text[i] != 'm') ++i;
      // The inner loop stops on the 'm' and the outer step moves past it: "\x1b[31mA" becomes "A".
      // This suits colour sequences only; one with another ending would take text with it up to
      // the next 'm'.
      continue;
    }
    out += text[i];
  }
  return out;
}

TEST_F(ProgressReportTest, GoldenReportAt80And120ColumnsAndCsv) {
  WriteFixture(db);
  for (int width : {80, 120}) {
    SCOPED_TRACE(width);
    progress::ProgressOutput o = progress::ProgressCommand(db, false, Options(width));
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err, "");
    ExpectGolden("progress_report_" + std::to_string(width) + ".txt", o.out);
  }
  progress::ProgressOutput csv = progress::ProgressCommand(db, true, Options(80));
  EXPECT_EQ(csv.exit_code, 0);
  ExpectGolden("progress_results.csv", csv.out);
}

TEST_F(ProgressReportTest, ChartsFitTheWidthAndColourOnlyAddsEscapes) {
  WriteFixture(db);
  struct Case {
    int width;
    // A narrow chart covers fewer days; from 40 columns on, the span stays at 30 however wide the
    // report is.
    const char* days;
  } cases[] = {{24, "last 16 days"},
               {40, "last 30 days"},
               {60, "last 30 days"},
               {100, "last 30 days"},
               {200, "last 30 days"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    std::string plain = progress::ProgressCommand(db, false, Options(c.width)).out;
    EXPECT_NE(plain.find(c.days), std::string::npos) << plain;
    // The bars, the axes and the dates under them keep to the width.
    std::size_t lines = 0;
    for (std::size_t at = 0, end; at < plain.size(); at = end + 1) {
      end = plain.find('\n', at);
      std::string line = plain.substr(at, end - at);
      // Rows are known by "┤", the axis by "└", and the date line by its indent together with
      // today's date. Table lines are passed over, as they need not fit the narrow widths.
      bool chart = line.find("┤") != std::string::npos || line.find("└") != std::string::npos ||
                   (line.rfind("   ", 0) == 0 && line.find("03-15") != std::string::npos);
      if (!chart) continue;
      ++lines;
      EXPECT_LT(Widest(line), static_cast<std::size_t>(c.width)) << line;
    }
    // Without this count the width check would pass even if no line were recognised as part of a
    // chart.
    EXPECT_EQ(lines, 2u * (8 + 2));  // two charts of 8 rows, an axis and dates
    std::string coloured = progress::ProgressCommand(db, false, Options(c.width, true)).out;
    // Shows that colour was really on; otherwise the comparison after stripping would prove
    // nothing.
    EXPECT_NE(coloured, plain);
    EXPECT_EQ(WithoutEscapes(coloured), plain);
  }
  // The table keeps to 80 columns.
  EXPECT_LT(Widest(progress::ProgressCommand(db, false, Options(80)).out), 80u);
}

TEST_F(ProgressReportTest, NoResultsYetSaysHowToStart) {
  // No file at all, then an empty one (made but never written).
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The unnamed stream creates a file of zero bytes and closes it at the end of the statement.
    if (round == 1) std::ofstream{db};
    progress::ProgressOutput o = progress::ProgressCommand(db, false, Options(80));
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out.rfind("No results yet. Start the course with daktilorama", 0), 0u) << o.out;
    progress::ProgressOutput csv = progress::ProgressCommand(db, true, Options(80));
    EXPECT_EQ(csv.out.find('\n'), csv.out.size() - 1);  // the heading alone
  }
  // SQLite keeps its write-ahead log under this name, so its absence shows that reporting on an
  // empty file left no log behind.
  EXPECT_FALSE(fs::exists(dir / "progress.sqlite-wal"));
}

TEST_F(ProgressReportTest, OnlyOldResultsGiveTheTableAndNoChart) {
  progress::SqliteResultStore store(db);
  Result r;
  r.drill = Result::Drill::kKeyLocation;
  r.level = 3;
  r.keys = 20;
  r.errors = 2;
  r.success_percent = 90;
  // Midnight UTC on 2026-01-29, before the first charted day. The 30 days include today, so they
  // begin 29 days back, on 2026-02-14.
  r.ended_at = (*progress::DayNumber(kToday) - 45) * 86400;
  r.front_end = "terminal";
  store.Record(r);
  std::string out = progress::ProgressCommand(db, false, Options(80)).out;
  // The run of spaces is part of the match, so a change in the table's column widths fails here.
  // The language was never set, so Hebrew is what a fresh Result gives.
  EXPECT_NE(out.find("Hebrew  key location       1"), std::string::npos) << out;
  EXPECT_NE(out.find("No practice in the last 30 days (2026-02-14 to 2026-03-15)."),
            std::string::npos)
      << out;
}

TEST(ProgressDays, DayNumbersAndTexts) {
  EXPECT_EQ(progress::DayNumber("1970-01-01"), 0);
  EXPECT_EQ(progress::DayNumber("2026-03-15T09:01:00Z"), 20527);
  EXPECT_EQ(progress::DayText(20527), "2026-03-15");
  EXPECT_EQ(progress::DayText(*progress::DayNumber("2024-02-29")), "2024-02-29");
  // A day the month lacks is refused, not carried over into March.
  EXPECT_FALSE(progress::DayNumber("2026-02-30"));
  EXPECT_FALSE(progress::DayNumber("yesterday"));
  // 3723 seconds is 1 hour, 2 minutes and 3 seconds.
  EXPECT_EQ(progress::UtcTimestamp(20527L * 86400 + 3723), "2026-03-15T01:02:03Z");
}

}  // namespace
}  // namespace dk
