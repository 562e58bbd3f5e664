// The progress report against files made by hand or by another program: stored
// text, the note of a failure and the database's path never write a control
// character to the terminal; a results table that is not the program's own is
// refused.
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "progress/csv.hpp"
#include "progress/report.hpp"
#include "progress/store.hpp"
#include "support/system_faults.hpp"
#include "support/test_folder.hpp"

namespace dk {
namespace {

namespace fs = std::filesystem;

constexpr const char* kToday = "2026-03-15";

// The program's columns without its CHECK constraints, as a foreign program or
// a hand may make them.
constexpr const char* kLooseTable =
    "CREATE TABLE results (id INTEGER PRIMARY KEY, ended_at TEXT NOT NULL,"
    " front_end TEXT NOT NULL, language TEXT NOT NULL, drill TEXT NOT NULL,"
    " level INTEGER NOT NULL, keyboard_row INTEGER, hand TEXT, number INTEGER NOT NULL,"
    " keys INTEGER NOT NULL, errors INTEGER NOT NULL, success_percent REAL NOT NULL,"
    " seconds INTEGER, rate INTEGER);"
    "PRAGMA user_version = 2;";

// Runs `sql` on the file outside the program; false with SQLite's message.
void Sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  std::string message = error != nullptr ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The first control character (C0 but newline, or CR LF for `crlf`; DEL; C1 as
// UTF-8 or as a lone byte) or byte outside well-formed UTF-8 in `text`, as its
// offset; npos when there is none.
std::size_t FirstControl(const std::string& text, bool crlf = false) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      const bool line_end =
          crlf ? c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' : c == '\n';
      if (crlf && c == '\n' && i > 0 && text[i - 1] == '\r') {
        ++i;
        continue;
      }
      if ((c < 0x20 && !line_end) || c == 0x7f) return i;
      ++i;
      continue;
    }
    std::size_t n = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
    if (n == 0 || i + n > text.size()) return i;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return i;
    if (c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0) return i;
    i += n;
  }
  return std::string::npos;
}

class ProgressHostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::FreshTestFolder("dk-hostile");
    db = (dir / "progress.sqlite").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  progress::ReportOptions Options(int width = 80) {
    progress::ReportOptions o;
    o.width = width;
    o.today = *progress::DayNumber(kToday);
    return o;
  }
  fs::path dir;
  std::string db;
};

// Escape sequences, C1 controls and stray bytes in every text column, the note
// and the path: the report and its messages hold none of them, and still show
// the rows.
TEST_F(ProgressHostileTest, StoredAndOutsideTextNeverReachesTheTerminalRaw) {
  const fs::path folder = dir /
                          "a\x1b]0;owned\x07"
                          "b\n";
  fs::create_directories(folder);
  db = (folder /
        "p\x9b"
        "2J.sqlite")
           .string();
  Sql(db, kLooseTable);
  Sql(db,
      "INSERT INTO results VALUES (1, '2026-03-15' || char(27) || '[2J', 'term' || char(7),"
      " 'English' || char(27) || ']52;c;cm0gLXJmIH4=' || char(7), 'sequence' || char(155) || '1m',"
      " 1, 3, 'R' || char(13), 1, 30, 2, 93.3, 20, 90);"
      "INSERT INTO results VALUES (2, '2026-03-14T10:00:00Z', 'x', 'Hebrew', "
      " CAST(X'1b5b33316d9b306d' AS TEXT), 1, NULL, NULL, 1, 30, 2, 93.3, 20, 90);");
  std::ofstream(progress::FailureNotePath(db), std::ios::binary)
      << "2026-03-15T08:00:00Z\tdisk \x1b[31mgone\x9b"
         "0m\n";
  for (bool csv : {false, true}) {
    SCOPED_TRACE(csv ? "csv" : "report");
    progress::ProgressOutput o = progress::ProgressCommand(db, csv, Options());
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(FirstControl(o.out, csv), std::string::npos) << o.out;
    EXPECT_EQ(FirstControl(o.err), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_NE(o.err.find("disk \\x1b[31mgone\\x9b0m"), std::string::npos) << o.err;
    EXPECT_NE(o.out.find("\\x1b]52;c;"), std::string::npos) << o.out;
  }
  // Formulas in every text column: no field of the CSV starts with one, and the
  // numbers are numbers.
  Sql(db,
      "DELETE FROM results;"
      "INSERT INTO results VALUES (1, '=1+1', '@SUM(1+1)*cmd', '+R', '-2+3', 1, 3,"
      " char(9) || '=1', 1, 30, 2, 93.3, 20, 90);");
  std::string csv = progress::ProgressCommand(db, true, Options()).out;
  std::string row = csv.substr(csv.find("\r\n") + 2);
  EXPECT_EQ(row, "'=1+1,'@SUM(1+1)*cmd,'+R,'-2+3,1,3,'\\x09=1,1,30,2,93.30,20,90\r\n");
  // A path in a message: the report of a file it cannot read.
  Sql(db, "PRAGMA user_version = 99");
  progress::ProgressOutput o = progress::ProgressCommand(db, false, Options());
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_EQ(FirstControl(o.err), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("a\\x1b]0;owned\\x07b\\x0a/p\\x9b2J.sqlite"), std::string::npos) << o.err;
}

// -- the files the store and the report are given ------------------------

// The names in `dir`.
std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

std::string Names(const std::set<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : " ") + n;
  return "{" + s + "}";
}

Result AResult(int n) {
  Result r;
  r.drill = Result::Drill::kSequence;
  r.english = true;
  r.level = 1;
  r.number = n;
  r.keys = 30;
  r.errors = 1;
  r.success_percent = 96.7;
  r.seconds = 20;
  r.rate = 90;
  r.ended_at = 1773565200 + n;  // 2026-03-15
  r.front_end = "terminal";
  return r;
}

// `n` results kept through the store, which then closes the file.
std::string Keep(const std::string& db, int n) {
  progress::SqliteResultStore store(db);
  for (int i = 1; i <= n; ++i) store.Record(AResult(i));
  return store.recorded() == n ? "" : "could not keep the fixture's results: " + store.Failure();
}

// What a case found wrong: "" when `ok`.
std::string Want(bool ok, const std::string& what) { return ok ? "" : what + "; "; }

progress::ProgressOutput Report(const std::string& db, bool csv = false) {
  progress::ReportOptions o;
  o.today = *progress::DayNumber(kToday);
  return progress::ProgressCommand(db, csv, o);
}

std::string Shows(const progress::ProgressOutput& o, int exit_code, const std::string& out,
                  const std::string& err) {
  return Want(o.exit_code == exit_code,
              "exit code " + std::to_string(o.exit_code) + " (" + o.err + ")") +
         Want(o.out.find(out) != std::string::npos, "no '" + out + "' in the report") +
         Want(err.empty() ? o.err.empty() : o.err.find(err) != std::string::npos,
              "standard error: " + o.err);
}

// A store that records one result, and what it said.
std::string Records(const std::string& db, bool kept, const std::string& cause) {
  progress::SqliteResultStore store(db);
  store.Record(AResult(9));
  return Want(store.recorded() == (kept ? 1 : 0),
              std::to_string(store.recorded()) + " results recorded") +
         Want(cause.empty() ? store.Failure().empty()
                            : store.Failure().find(cause) != std::string::npos,
              "the store's failure: '" + store.Failure() + "'");
}

// Each file the database may be, made and then used as an unprivileged user (to
// whom file modes apply): what the report prints, what the store does, and what
// is left in the folder. Every case ends within its time (a FIFO once hung the
// report for ever).
TEST_F(ProgressHostileTest, StoreAndReportCases) {
  struct Case {
    const char* name;
    std::function<std::string(const fs::path& dir, const std::string& db)> run;
  };
  const std::string results = "2 results, 2026-03-15 to 2026-03-15";
  // Each case's findings in the order they are made (a + b would not say).
  Case cases[] = {
      {"a FIFO",
       [](const fs::path&, const std::string& db) {
         ::mkfifo(db.c_str(), 0600);
         const std::string why = db + ": not a regular file (a FIFO)";
         std::string f = Shows(Report(db), 1, "", "cannot read the progress database: " + why);
         f += Shows(Report(db, true), 1, "", why);
         f += Records(db, false, why);
         return f + Want(fs::is_fifo(db), "the FIFO is gone");
       }},
      {"a symbolic link to nothing",
       [](const fs::path& dir, const std::string& db) {
         fs::create_symlink(dir / "elsewhere.sqlite", db);
         const std::string why = db + ": a symbolic link to a file that does not exist";
         std::string f = Shows(Report(db), 1, "", why);
         f += Records(db, false, why);
         return f + Want(!fs::exists(dir / "elsewhere.sqlite"), "the link's target was made");
       }},
      {"a symbolic link to a progress database",
       [&](const fs::path& dir, const std::string& db) {
         std::string f = Keep((dir / "real.sqlite").string(), 2);
         fs::create_symlink(dir / "real.sqlite", db);
         f += Shows(Report(db), 0, results, "");
         f += Records(db, true, "");
         return f + Want(fs::is_symlink(db), "the link is gone");
       }},
      {"a negative schema version",
       [](const fs::path&, const std::string& db) {
         Sql(db, "PRAGMA user_version = -3");
         const std::string why = db + ": not a progress database (its schema version is -3)";
         std::string f = Shows(Report(db), 1, "", why);
         return f + Records(db, false, why);
       }},
      {"the report reads and leaves nothing",
       [&](const fs::path& dir, const std::string& db) {
         std::string f = Keep(db, 2);
         f += Shows(Report(db), 0, results, "");
         f += Shows(Report(db, true), 0, "2026-03-15T09:00:01Z", "");
         return f + Want(Listing(dir) == std::set<std::string>{"progress.sqlite"},
                         "left " + Names(Listing(dir)));
       }},
      {"the report while a course records",
       [&](const fs::path& dir, const std::string& db) {
         std::string f = Keep(db, 2);
         {
           progress::SqliteResultStore course(db);
           course.Record(AResult(3));  // in the log, not yet in the file
           f += Shows(Report(db), 0, "3 results", "");
         }
         return f + Want(Listing(dir) == std::set<std::string>{"progress.sqlite"},
                         "left " + Names(Listing(dir)));
       }},
      {"a read-only database",
       [&](const fs::path& dir, const std::string& db) {
         std::string f = Keep(db, 2);
         fs::permissions(db, fs::perms::owner_read);
         f += Shows(Report(db), 0, results, "");
         f += Want(Listing(dir) == std::set<std::string>{"progress.sqlite"},
                   "the report left " + Names(Listing(dir)));
         f += Records(db, false, "attempt to write a readonly database");
         return f;
       }},
      {"a read-only folder, the database writable",
       [&](const fs::path& dir, const std::string& db) {
         std::string f = Keep(db, 2);
         fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
         f += Shows(Report(db), 0, results, "");
         f += Want(Listing(dir) == std::set<std::string>{"progress.sqlite"},
                   "left " + Names(Listing(dir)));
         fs::permissions(dir, fs::perms::owner_all);
         return f;
       }},
      {"a stale read-only -shm from an earlier reader",
       [&](const fs::path& dir, const std::string& db) {
         std::string f = Keep(db, 2);
         // A read-only connection to the read-only file, as an earlier report
         // made: it leaves -wal and -shm with the file's mode.
         fs::permissions(db, fs::perms::owner_read);
         sqlite3* reader = nullptr;
         sqlite3_open_v2(db.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr);
         sqlite3_exec(reader, "SELECT count(*) FROM results", nullptr, nullptr, nullptr);
         sqlite3_close(reader);
         f += Want(fs::exists(db + "-shm") &&
                       fs::status(db + "-shm").permissions() == fs::perms::owner_read,
                   "no read-only -shm to begin with: " + Names(Listing(dir)));
         fs::permissions(db, fs::perms::owner_read | fs::perms::owner_write);
         f += Records(db, true, "");
         return f + Shows(Report(db), 0, "3 results", "");
       }},
      {"a file-size limit",
       [](const fs::path&, const std::string& db) {
         // As the program has it: the signal ignored, the write fails instead.
         ::signal(SIGXFSZ, SIG_IGN);
         rlimit limit{4096, 4096};
         ::setrlimit(RLIMIT_FSIZE, &limit);
         std::string f = Records(db, false, "(File too large)");
         return f + Shows(Report(db), 0, "No results yet", "File too large");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path folder = dir / "case";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string path = (folder / "progress.sqlite").string();
    EXPECT_EQ(test::RunUnprivileged(folder, 20, [&] { return c.run(folder, path); }), "");
  }
}

// A full disk: the results already kept are read (and nothing made beside
// them), and the report says the next may not be.
TEST_F(ProgressHostileTest, AFullDiskStillShowsTheResultsKept) {
  const fs::path tiny = dir / "tiny";
  const std::string path = (tiny / "progress.sqlite").string();
  std::string got = test::RunUnprivileged(
      dir, 20,
      [&] {
        std::string f = Keep(path, 2);
        {
          std::ofstream fill(tiny / "filler", std::ios::binary);
          std::string block(4096, 'f');
          while (fill.write(block.data(), static_cast<std::streamsize>(block.size())) &&
                 fill.flush()) {
          }
        }
        f += Shows(Report(path), 0, "2 results", "results may not be recorded: ");
        f += Shows(Report(path), 0, "", "No space left on device");
        return f + Want(Listing(tiny) == std::set<std::string>{"filler", "progress.sqlite"},
                        "left " + Names(Listing(tiny)));
      },
      [&]() -> std::string {
        if (!test::MountTinyFileSystem(tiny, 128)) return "skip";
        if (::geteuid() == 0 && ::chown(tiny.c_str(), test::kNobody, test::kNobody) != 0)
          return "cannot hand over the tiny file system";
        return "";
      });
  if (got == "skip") GTEST_SKIP() << "no mount namespace for a tiny file system here";
  EXPECT_EQ(got, "");
}

// A text field a spreadsheet would take for a formula starts with a ' ; controls
// are spelled out; quotes only where a comma or a quote needs them.
TEST(CsvText, FormulasAreDisarmedAndControlsSpelledOut) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"terminal", "terminal"},
      {"", ""},
      {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
      {"@SUM(1+1)*cmd", "'@SUM(1+1)*cmd"},
      {"+R", "'+R"},
      {"-2+3", "'-2+3"},
      {"\t=1", "'\\x09=1"},
      {"\r=1", "'\\x0d=1"},
      {"a=1", "a=1"},  // only at the start
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"key location", "key location"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"line\nbreak", "line\\x0abreak"},
      {"\x1b[2J", "\\x1b[2J"},
      {"עברית", "עברית"},
  };
  for (const Case& c : cases) EXPECT_EQ(progress::CsvText(c.in), c.out) << c.in;
}

// Characters (not bytes) of the longest line.
std::size_t Widest(const std::string& text) {
  std::size_t widest = 0, here = 0;
  for (unsigned char c : text) {
    if (c == '\n') {
      widest = std::max(widest, here);
      here = 0;
    } else if ((c & 0xC0) != 0x80) {
      ++here;
    }
  }
  return std::max(widest, here);
}

// Figures no course could produce: the report and the CSV show them at the
// nearest it can, keep to their columns and the chart's scale, and say how many
// rows held such figures.
TEST_F(ProgressHostileTest, FiguresOutsideTheCoursesRangeAreHeldToItAndTold) {
  Sql(db, kLooseTable);
  Sql(db,
      "INSERT INTO results VALUES (1, '2026-03-15T09:00:00Z', 'terminal', 'English', 'sequence',"
      " 1, 3, 'R', 1, 30, 2, 93.3, 20, 90);"
      "INSERT INTO results VALUES (2, '2026-03-15T09:01:00Z', 'terminal', 'English', 'sequence',"
      " 1, 3, 'R', 2, 30, 2, 1e308, 20, 2147483647);"
      "INSERT INTO results VALUES (3, '2026-03-14T09:00:00Z', 'terminal', 'English', 'sequence',"
      " 1, 99, 'R', 3, 9223372036854775807, -5, -1e308, 1e100, -2147483648);"
      "INSERT INTO results VALUES (4, '2026-03-13T09:00:00Z', 'terminal', 'Hebrew',"
      " 'text practice', 2, NULL, NULL, 1, 41, 3, 92.7, 25, 98);");
  progress::ProgressOutput o = progress::ProgressCommand(db, false, Options());
  ASSERT_EQ(o.exit_code, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_NE(o.out.find("2 results hold figures the course cannot produce, shown at the nearest "
                       "it can.\n"),
            std::string::npos)
      << o.out;
  EXPECT_EQ(o.out.find("922337"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("2147483647"), std::string::npos) << o.out;
  // The table's row, in the order the results ended: first 0 (held at the
  // bottom), best and latest 15300; success -999% first, 100% best and latest.
  EXPECT_NE(o.out.find("English sequence           3     0 15300  15300  5130  -999%  100%   100% "
                       "-269%\n"),
            std::string::npos)
      << o.out;
  EXPECT_LT(Widest(o.out), 80u) << o.out;
  EXPECT_NE(o.out.find("\n 7700 ┤"), std::string::npos) << o.out;  // the day of 7695

  progress::ProgressOutput csv = progress::ProgressCommand(db, true, Options());
  EXPECT_EQ(csv.err,
            "daktilorama: 2 results hold figures the course cannot produce, shown at the nearest "
            "it can\n");
  EXPECT_NE(csv.out.find("\r\n2026-03-15T09:01:00Z,terminal,English,sequence,1,3,R,2,30,2,"
                         "100.00,20,15300\r\n"),
            std::string::npos)
      << csv.out;
  EXPECT_NE(csv.out.find("\r\n2026-03-14T09:00:00Z,terminal,English,sequence,1,4,R,3,255,0,"
                         "-999.00,32767,0\r\n"),
            std::string::npos)
      << csv.out;
}

// A results table is the program's when it has the program's columns with their
// types and constraints (a later schema may add columns); any other is refused
// and the file is left as it was.
TEST_F(ProgressHostileTest, AResultsTableOfAnotherMakeIsNotAProgressDatabase) {
  struct Case {
    const char* name;
    std::string sql;
    const char* error;  // nullptr: read
  } cases[] = {
      {"the program's columns without its checks", kLooseTable, nullptr},
      {"the program's columns and one more",
       "CREATE TABLE results (id INTEGER PRIMARY KEY, ended_at TEXT NOT NULL,"
       " front_end TEXT NOT NULL, language TEXT NOT NULL, drill TEXT NOT NULL,"
       " level INTEGER NOT NULL, keyboard_row INTEGER, hand TEXT, number INTEGER NOT NULL,"
       " keys INTEGER NOT NULL, errors INTEGER NOT NULL, success_percent REAL NOT NULL,"
       " seconds INTEGER, rate INTEGER, extra BLOB); PRAGMA user_version = 2;",
       nullptr},
      {"columns without types",
       "CREATE TABLE results (id, ended_at, front_end, language, drill, level, keyboard_row,"
       " hand, number, keys, errors, success_percent, seconds, rate); PRAGMA user_version = 2;",
       "not a progress database (its results table has no column id INTEGER)"},
      {"a column missing",
       "CREATE TABLE results (id INTEGER PRIMARY KEY, ended_at TEXT NOT NULL,"
       " front_end TEXT NOT NULL, language TEXT NOT NULL, drill TEXT NOT NULL,"
       " level INTEGER NOT NULL, keyboard_row INTEGER, hand TEXT, number INTEGER NOT NULL,"
       " keys INTEGER NOT NULL, errors INTEGER NOT NULL, seconds INTEGER, rate INTEGER);"
       " PRAGMA user_version = 1;",
       "not a progress database (its results table has no column success_percent REAL NOT "
       "NULL)"},
      {"a column that may be null",
       "CREATE TABLE results (id INTEGER PRIMARY KEY, ended_at TEXT, front_end TEXT NOT NULL,"
       " language TEXT NOT NULL, drill TEXT NOT NULL, level INTEGER NOT NULL,"
       " keyboard_row INTEGER, hand TEXT, number INTEGER NOT NULL, keys INTEGER NOT NULL,"
       " errors INTEGER NOT NULL, success_percent REAL NOT NULL, seconds INTEGER,"
       " rate INTEGER); PRAGMA user_version = 2;",
       "not a progress database (its results table has no column ended_at TEXT NOT NULL)"},
      {"a view called results",
       "CREATE TABLE t (a); CREATE VIEW results AS SELECT a AS id FROM t;"
       " PRAGMA user_version = 2;",
       "not a progress database (its results table has no column id INTEGER)"},
      {"no results table", "CREATE TABLE other (a); PRAGMA user_version = 2;",
       "not a progress database (it has no results table)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(db);
    Sql(db, c.sql);
    std::string before;
    {
      std::ifstream in(db, std::ios::binary);
      before.assign(std::istreambuf_iterator<char>(in), {});
    }
    progress::ProgressOutput o = progress::ProgressCommand(db, false, Options());
    if (c.error == nullptr) {
      EXPECT_EQ(o.exit_code, 0) << o.err;
      EXPECT_EQ(o.out.rfind("No results yet.", 0), 0u) << o.out;
    } else {
      EXPECT_EQ(o.exit_code, 1);
      EXPECT_EQ(o.err,
                "daktilorama: cannot read the progress database: " + db + ": " + c.error + "\n");
      // The course's store refuses it too, and changes nothing.
      progress::SqliteResultStore store(db);
      store.Record(Result{});
      EXPECT_NE(store.Failure().find(c.error), std::string::npos) << store.Failure();
      std::ifstream in(db, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
    }
    fs::remove(progress::FailureNotePath(db));
  }
}

}  // namespace
}  // namespace dk
