// The progress report on a fixture database written through the store: golden
// text at 80 and 120 columns and golden CSV for a fixed today; every line fits
// the width it was made for; colour only adds escapes; an empty or missing
// database tells how to start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/cp862.hpp"
#include "machine/layouts.hpp"
#include "machine/results.hpp"
#include "progress/after_run.hpp"
#include "progress/report.hpp"
#include "progress/store.hpp"
#include "support/script_platform.hpp"
#include "support/test_folder.hpp"

namespace dk {
namespace {

namespace fs = std::filesystem;

// Golden files, the "03-15" search and the 30-day range below all depend on this date, so they
// must change together with it.
constexpr const char* kToday = "2026-03-15";

// The key number of an English character on the course's keyboard (kNoKey for
// one outside it).
uint8_t EnglishKey(char c) {
  if (c == ' ') return kSpaceKey;
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c == '0') return 10;
  char up = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  std::size_t at = kEnglishLetters.find(up);
  return at == std::string_view::npos ? kNoKey : static_cast<uint8_t>(11 + at);
}

// The judged keys of `n` characters cycling over `keys` (key numbers) with their
// characters `chars`, each taking `ms` times the key's own factor, and the
// `errors` keystrokes at the places `wrong` picks typed as `instead`.
struct KeyPlan {
  std::vector<uint8_t> keys;
  std::string chars;
  std::vector<double> factor;
};
std::vector<KeyStroke> Strokes(const KeyPlan& plan, int n, double ms, int errors, int error_key,
                               uint8_t instead, uint8_t instead_key) {
  std::vector<KeyStroke> out;
  for (int i = 0; i < n; ++i) {
    std::size_t k = static_cast<std::size_t>(i) % plan.keys.size();
    KeyStroke s;
    s.expected_key = s.typed_key = plan.keys[k];
    s.expected_char = s.typed_char = static_cast<uint8_t>(plan.chars[k]);
    s.right = true;
    s.ms = ClampKeyMs(static_cast<int64_t>(ms * plan.factor[k]));
    out.push_back(s);
  }
  // The errors on the key asked for, the latest first.
  for (int i = n - 1; i >= 0 && errors > 0; --i) {
    KeyStroke& s = out[static_cast<std::size_t>(i)];
    if (s.expected_key != error_key) continue;
    s.right = false;
    s.typed_key = instead_key;
    s.typed_char = instead;
    --errors;
  }
  return out;
}

// Results over six weeks up to today, some days without practice: English
// sequence drills getting faster, Hebrew key-location series getting surer,
// a little English text practice, and one Hebrew sequence drill long ago.
void WriteFixture(const std::string& path) {
  // English: the right half of the home row and the space bar, the semicolon and
  // the L slow and mistyped; Hebrew: the home row's letters at a key-location
  // pace, ש and ג mistyped, a few keys slow; five keys of the top row typed too
  // few times to judge.
  const KeyPlan english{{26, 27, 28, 29, 30, kSpaceKey}, "hjkl; ", {0.8, 0.7, 1.0, 1.3, 1.6, 0.6}};
  const KeyPlan hebrew{{21, 22, 23, 24, 25, 26, 27, 28, 29, 30},
                       std::string("שדגכעיחלךף"_cp),
                       {1.0, 1.6, 0.9, 1.2, 0.75, 0.8, 1.1, 0.7, 2.0, 1.0}};
  const KeyPlan top_row{{11, 12, 13, 14, 15}, std::string("/'קרא"_cp), {1, 1, 1, 1, 1}};
  progress::SqliteResultStore store(path);
  const long today = *progress::DayNumber(kToday);
  auto at = [&](long day, int minute) { return (today - day) * 86400 + 9 * 3600 + minute * 60; };
  for (long back = 41; back >= 0; --back) {
    if (back % 5 == 3 || back == 1) continue;  // days without practice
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
      q.seconds = 30 - step / 3 - n;
      q.rate = 60 * q.keys / *q.seconds;
      q.ended_at = at(back, n);
      q.front_end = "terminal";
      q.keystrokes = Strokes(english, q.keys, 1000.0 * *q.seconds / q.keys, q.errors,
                             n == 1 ? 30 : 29, n == 1 ? 'l' : 'k', n == 1 ? 29 : 28);
      store.Record(q);
    }
    if (back % 3 == 0) {
      Result k;
      k.drill = Result::Drill::kKeyLocation;
      k.english = false;
      k.level = 2;
      k.number = 1;
      k.keys = 20;
      k.errors = std::max(0, 8 - step / 5);
      k.success_percent = (20.0 - k.errors) / 20.0 * 100.0;
      k.ended_at = at(back, 10);
      k.front_end = back < 10 ? "window" : "terminal";
      k.keystrokes = Strokes(hebrew, k.keys, 600, k.errors, step % 2 == 0 ? 21 : 23,
                             step % 2 == 0 ? 0x83 : 0x8B, step % 2 == 0 ? 22 : 24);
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
  // Text practice: a character outside the keyboard's picture among them.
  const std::string line = "Jack = quick; fox 42 jumps over lazy dogs";
  for (char c : line) {
    uint8_t key = EnglishKey(c);
    t.keystrokes.push_back({key, static_cast<uint8_t>(c), key, static_cast<uint8_t>(c), true, 400});
  }
  t.keystrokes[5].right = false;  // "=" typed as "-"
  t.keystrokes[5].typed_char = '-';
  store.Record(t);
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
  old.ended_at = at(200, 0);
  old.front_end = "terminal";
  old.keystrokes = Strokes(top_row, old.keys, 900, old.errors, 13, 0x84, 14);
  store.Record(old);
  ASSERT_EQ(store.Failure(), "");
}

class ProgressReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::FreshTestFolder("dk-report");
    db = (dir / "progress.sqlite").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  progress::ReportOptions Options(int width, bool colour = false, bool colour_256 = false) {
    progress::ReportOptions o;
    o.width = width;
    o.colour = colour;
    o.colour_256 = colour_256;
    o.today = *progress::DayNumber(kToday);
    return o;
  }
  static void ExpectGolden(const std::string& name, const std::string& actual) {
    std::string golden = test::ReadGolden(name);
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
  // With colour the escapes are written as \e in the golden file.
  for (int width : {80, 120}) {
    for (bool colour : {false, true}) {
      SCOPED_TRACE(width);
      SCOPED_TRACE(colour);
      progress::ProgressOutput o =
          progress::ProgressCommand(db, false, Options(width, colour, colour));
      EXPECT_EQ(o.exit_code, 0);
      EXPECT_EQ(o.err, "");
      std::string text = o.out;
      for (std::size_t at; (at = text.find('\x1b')) != std::string::npos;)
        text.replace(at, 1, "\\e");
      ExpectGolden("progress_report_" + std::to_string(width) + (colour ? "_colour" : "") + ".txt",
                   text);
    }
  }
  progress::ProgressOutput csv = progress::ProgressCommand(db, true, Options(80));
  EXPECT_EQ(csv.exit_code, 0);
  ExpectGolden("progress_results.csv", csv.out);
}

TEST_F(ProgressReportTest, ChartsFitTheWidthAndColourOnlyAddsEscapes) {
  WriteFixture(db);
  struct Case {
    int width;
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
    // The bars, the axes and the dates under them keep to the width (the
    // keyboard after them is the course's picture, 60 columns wide).
    std::size_t lines = 0;
    const std::string charts = plain.substr(0, plain.find("\nEnglish keys:"));
    for (std::size_t at = 0, end; at < charts.size(); at = end + 1) {
      end = charts.find('\n', at);
      std::string line = charts.substr(at, end - at);
      bool chart = line.find("┤") != std::string::npos || line.find("└") != std::string::npos ||
                   (line.rfind("   ", 0) == 0 && line.find("03-15") != std::string::npos);
      if (!chart) continue;
      ++lines;
      EXPECT_LT(Widest(line), static_cast<std::size_t>(c.width)) << line;
    }
    EXPECT_EQ(lines, 2u * (8 + 2));  // two charts of 8 rows, an axis and dates
    std::string coloured = progress::ProgressCommand(db, false, Options(c.width, true)).out;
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

TEST_F(ProgressReportTest, KeysCsvIsEveryKeyWithNoFormulaOrEscape) {
  progress::SqliteResultStore store(db);
  const long today = *progress::DayNumber(kToday);
  Result q;
  q.drill = Result::Drill::kTextPractice;
  q.english = true;
  q.level = 3;
  q.number = 1;
  q.keys = 6;
  q.errors = 3;
  q.success_percent = 50;
  q.seconds = 3;
  q.rate = 120;
  q.ended_at = today * 86400 + 3600;
  q.front_end = "terminal";
  q.keystrokes = {
      {21, 'a', 21, 'a', true, 250},
      {kNoKey, '=', kNoKey, '-', false, 300},     // a formula start, typed as another
      {kNoKey, '+', kNoKey, 0x1B, false, 65535},  // an escape typed: never sent as it is
      {kSpaceKey, ' ', 38, ',', false, 0},        // a comma: quoted
      {kNoKey, '"', kNoKey, '"', true, 180},      // a quote: doubled
      {kNoKey, '@', kNoKey, 0, false, 90},        // a key with no character
  };
  store.Record(q);
  Result k;
  k.drill = Result::Drill::kKeyLocation;
  k.level = 1;
  k.number = 2;
  k.keys = 2;
  k.errors = 1;
  k.success_percent = 50;
  k.ended_at = today * 86400 + 7200;
  k.front_end = "window";
  k.keystrokes = {{21, 0x99, 22, 0x83, false, 1200}, {22, 0x83, 22, 0x83, true, 800}};
  store.Record(k);
  ASSERT_EQ(store.Failure(), "");

  progress::ReportOptions options = Options(80);
  options.keys = true;
  progress::ProgressOutput o = progress::ProgressCommand(db, true, options);
  EXPECT_EQ(o.exit_code, 0) << o.err;
  EXPECT_EQ(o.err, "");
  ExpectGolden("progress_keys.csv", o.out);
  EXPECT_EQ(o.out.find('\x1b'), std::string::npos);

  // Through a writer the same bytes arrive, none kept in the output.
  std::string written;
  options.write = [&](std::string_view piece) {
    written += piece;
    return true;
  };
  progress::ProgressOutput streamed = progress::ProgressCommand(db, true, options);
  EXPECT_EQ(streamed.exit_code, 0);
  EXPECT_EQ(written + streamed.out, o.out);
  EXPECT_EQ(streamed.out, "");

  // No database yet: the header alone.
  fs::remove_all(dir);
  options.write = nullptr;
  EXPECT_EQ(progress::ProgressCommand(db, true, options).out,
            "ended_at,front_end,language,drill,level,result,n,expected_key,expected,typed_key,"
            "typed,right,ms\r\n");
}

TEST_F(ProgressReportTest, KeysShowWithoutRecentPracticeAndAtAnotherTarget) {
  progress::SqliteResultStore store(db);
  Result r;
  r.drill = Result::Drill::kSequence;
  r.english = true;
  r.level = 1;
  r.keys = 40;
  r.errors = 0;
  r.success_percent = 100;
  r.seconds = 23;
  r.rate = 104;
  r.ended_at = (*progress::DayNumber(kToday) - 45) * 86400;
  r.front_end = "terminal";
  // F at 80 keys a minute, J at 150.
  for (int i = 0; i < 40; ++i)
    r.keystrokes.push_back(i % 2 == 0 ? KeyStroke{24, 'f', 24, 'f', true, 750}
                                      : KeyStroke{27, 'j', 27, 'j', true, 400});
  store.Record(r);
  // G fast, one error three keys from the end: 8.7% errors, shown to a tenth.
  Result g = r;
  g.keystrokes.assign(25, KeyStroke{25, 'g', 25, 'g', true, 300});
  g.keystrokes[22] = KeyStroke{25, 'g', 26, 'h', false, 300};
  store.Record(g);
  // A stored character that is a control (a file changed by hand, say), weak
  // and typed instead: named by its screen glyph, never sent to the terminal.
  Result odd = r;
  odd.english = false;
  odd.keystrokes.assign(20, KeyStroke{kNoKey, 0x1B, kNoKey, 0x9B, false, 900});
  store.Record(odd);
  std::string out = progress::ProgressCommand(db, false, Options(80, true, true)).out;
  EXPECT_NE(out.find("Hebrew keys: 20 keys typed, 20 wrong"), std::string::npos) << out;
  EXPECT_NE(out.find("  " + Cp862ToUtf8("\x1B") +
                     ": - keys/min, 100% errors, typed instead: " + Cp862ToUtf8("\x9B") + "\n"),
            std::string::npos)
      << out;
  for (std::size_t at = 0; (at = out.find('\x1b', at)) != std::string::npos; ++at)
    EXPECT_EQ(out[at + 1], '[') << "an escape not of the report's colours at " << at;
  out = progress::ProgressCommand(db, false, Options(80)).out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_NE(out.find("No practice in the last 30 days"), std::string::npos) << out;
  EXPECT_NE(out.find("English keys: 65 keys typed, 1 wrong\n"), std::string::npos) << out;
  EXPECT_NE(out.find("│·D·││▒F▒││▒G▒││·H·││ J ││·K·│"), std::string::npos) << out;
  EXPECT_NE(out.find("Weakest keys:\n  G: 200 keys/min, 8.7% errors, typed instead: h\n"
                     "  F: 80 keys/min, 0% errors\n"),
            std::string::npos)
      << out;
  // At a target of 75 keys a minute F is strong, if only just.
  progress::ReportOptions slower = Options(80);
  slower.target_rate = 75;
  out = progress::ProgressCommand(db, false, slower).out;
  EXPECT_NE(out.find("│·D·││░F░││▒G▒│"), std::string::npos) << out;
  EXPECT_NE(out.find("Weak: under 75 keys/min"), std::string::npos) << out;
  EXPECT_NE(out.find("Weakest keys:\n  G: 200"), std::string::npos) << out;
}

TEST_F(ProgressReportTest, TheLineAfterARun) {
  // Nothing kept yet: no line.
  EXPECT_EQ(progress::AfterRunLine(db, 100, *progress::DayNumber(kToday)), "");
  WriteFixture(db);
  // Today: two sequence exercises, a key-location series, a text practice; the
  // last in English, so English keys.
  EXPECT_EQ(progress::AfterRunLine(db, 100, *progress::DayNumber(kToday)),
            "Today: 4 exercises, best 120 keys/min; weakest keys: L ;. Report: daktilorama "
            "--progress; practice of the weakest keys: daktilorama --weak-keys\n");
  // The day before had no practice; two days before, two sequence exercises
  // and a text practice too quick for a rate; at a lower target the same keys
  // are weak by their errors.
  EXPECT_EQ(progress::AfterRunLine(db, 100, *progress::DayNumber(kToday) - 1), "");
  EXPECT_EQ(progress::AfterRunLine(db, 60, *progress::DayNumber(kToday) - 2),
            "Today: 3 exercises, best 120 keys/min; weakest keys: L ;. Report: daktilorama "
            "--progress; practice of the weakest keys: daktilorama --weak-keys\n");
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
