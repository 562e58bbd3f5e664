// Results kept in the progress database: a scripted session of the three drills
// leaves exactly the rows its screens showed; every way the database can fail
// leaves the screens as they were and is told by the report; two writers at once
// lose nothing; a writer killed at any moment leaves a sound file; a database of
// the first schema opens and is brought up to date.
#include <fcntl.h>
#include <linux/capability.h>
#include <pwd.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp862.hpp"
#include "course/helpers.hpp"
#include "drills/keylocation.hpp"
#include "shell/practice_page.hpp"
#include "drills/sequence.hpp"
#include "lessons/frame.hpp"
#include "machine/results.hpp"
#include "progress/database.hpp"
#include "progress/report.hpp"
#include "progress/store.hpp"
#include "support/course_fixture.hpp"
#include "support/system_faults.hpp"
#include "varbl.hpp"

namespace dk {
namespace {

namespace fs = std::filesystem;
using progress::OpenOptions;
using progress::SqliteResultStore;
using progress::StoredResult;

std::string Trim(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs SQL on a file outside the store (the test's own look at it); the first
// column of the last row.
std::string Query(const fs::path& db_path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::string result;
  sqlite3_exec(
      db, sql.c_str(),
      [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) = values[0] != nullptr ? values[0] : "NULL";
        return 0;
      },
      &result, nullptr);
  sqlite3_close(db);
  return result;
}

std::vector<StoredResult> Load(const fs::path& p) {
  std::vector<StoredResult> rows;
  std::string error;
  EXPECT_TRUE(progress::LoadResults(p, rows, error)) << error;
  return rows;
}

// A result row as the screen showed it.
struct Shown {
  std::string errors, percent, keys, seconds, rate;
};

// Root ignores file modes; for the length of a test of a read-only folder this
// thread gives up the capabilities that let it (the permitted set keeps them).
class WithoutFileOverride {
 public:
  WithoutFileOverride() {
    header_ = {_LINUX_CAPABILITY_VERSION_3, 0};
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &=
        ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    changed_ = syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~WithoutFileOverride() {
    if (changed_) syscall(SYS_capset, &header_, saved_);
  }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool changed_ = false;
};

class ProgressStoreTest : public test::CourseTest {
 protected:
  void SetUp() override {
    CourseTest::SetUp();
    db_path = dir / "data" / "progress.sqlite";
  }
  void TearDown() override {
    InstallResultStore(nullptr, {});
    CourseTest::TearDown();
  }

  // One key-location series (level 1, right hand, home row: every fourth trial
  // wrong, then Esc at the prompt), one sequence exercise (kind 1: the first key
  // wrong, then each right) and one text-practice exercise from fl3.eng (two
  // keys wrong), in English. Returns every screen at a key wait; `shown` gets the
  // three result rows as the screen had them.
  std::vector<std::string> Session(std::vector<Shown>* shown = nullptr) {
    std::vector<std::string> screens;
    keys.record_screens = true;
    std::vector<Shown> rows;

    // Key-location drill.
    ENGHEB = 1;
    EXECNUM = 1;
    SIDE = "R";
    EXECLINE = 3;
    RNDNUM = 6;
    EXECNM = "חוור שקמ + H J K L : :םישקמה לוגרת"_cp;
    CPTNAME = "1 המר - םישקמ רותיא לוגרת"_cp;
    NEWTXPAGE();
    NORCLR();
    int trial = 0;
    keys.on_wait = [&] {
      if (con().CursorCol() == 58 && con().CursorRow() == 21) {
        int target = (LINE - 1) * 10 + MAKAS;
        std::string right(LTRVEC[target].View());
        keys.Type(++trial % 4 == 0 ? (right == "1" ? "2" : "1") : (right.empty() ? " " : right));
      } else if (con().CursorCol() == 19 && con().CursorRow() == 22) {
        rows.push_back({Trim(test::CellsText(con(), 66, 7, 8)),
                        Trim(test::CellsText(con(), 58, 7, 7)), "20", "", ""});
        keys.Type("\x1b");
      }
    };
    EXECPROC();
    EXPECT_EQ(trial, 20);

    // Sequence drill, one exercise; the clock stands, so the time is the idle
    // passes over TMLOOP.
    SWOUT = 0;  // Esc at the prompt raised the escape latch
    ClrScr();   // as the drill page before the next drill does
    EXECNUM = 1;
    IRN = 1;
    TMLOOP = 10;
    keys.wait_before_stroke_ns = 5 * 20'000'000 + 10'000'000;  // five idle passes before each key
    EXECNM = std::string(20, 'T');
    auto exercise_learner = [&](int wrong_first) {
      return [&, wrong_first] {
        if (XX > 0) {
          bool first = XX == NUM;
          if (first && BAD < wrong_first) {
            keys.Type("#");
            return;
          }
          uint8_t c = EXECSTR.At(PTR - 3);
          keys.Type(std::string(1, static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c)));
        } else {
          const int row = LINE + 2;
          rows.push_back(
              {Trim(test::CellsText(con(), 69, row, 4)), Trim(test::CellsText(con(), 60, row, 6)),
               Trim(test::CellsText(con(), 75, row, 4)), Trim(test::CellsText(con(), 54, row, 5)),
               Trim(test::CellsText(con(), 48, row, 5))});
          keys.Type("x");  // the final wait
        }
      };
    };
    keys.on_wait = exercise_learner(1);
    EXECPROC3();

    // Text practice: page 414 on practice file 3.
    std::ofstream(dir / "fl3.eng", std::ios::binary) << "abc def ghi\r\n";
    PGNM = 414;
    keys.Press("3");
    std::function<void()> learner = exercise_learner(2);
    bool asked = false;
    keys.on_wait = [&] {
      if (!asked) {  // the file-number prompt: "3" is queued
        asked = true;
        return;
      }
      if (EXECNUM != 3 || (XX == 0 && rows.size() == 3)) {
        keys.PgDn();  // the drill prompt
        return;
      }
      learner();
    };
    PAGE414();
    EXPECT_EQ(rows.size(), 3u);
    if (shown != nullptr) *shown = rows;
    return keys.screens_at_read;
  }

  fs::path db_path;
};

// Every row has the figures its screen showed, no more rows than results shown.
TEST_F(ProgressStoreTest, ASessionLeavesExactlyTheResultsItShowed) {
  SqliteResultStore store(db_path);
  InstallResultStore(&store, "terminal");
  auto before = std::chrono::system_clock::now();
  std::vector<Shown> shown;
  Session(&shown);
  InstallResultStore(nullptr, {});
  ASSERT_EQ(store.Failure(), "");
  std::vector<StoredResult> rows = Load(db_path);
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(shown.size(), 3u);

  const StoredResult& k = rows[0];
  EXPECT_EQ(k.drill, "key location");
  EXPECT_EQ(k.language, "English");
  EXPECT_EQ(k.level, 1);
  EXPECT_EQ(k.row, 3);
  EXPECT_EQ(k.hand, "R");
  EXPECT_EQ(k.number, 1);
  EXPECT_EQ(k.keys, 20);
  EXPECT_EQ(std::to_string(k.errors), shown[0].errors);
  EXPECT_EQ(shown[0].errors, "5");
  EXPECT_EQ(StrReal(k.success_percent, 0, 0) + "%", shown[0].percent);
  EXPECT_FALSE(k.seconds);
  EXPECT_FALSE(k.rate);

  const StoredResult& q = rows[1];
  EXPECT_EQ(q.drill, "sequence");
  EXPECT_EQ(q.level, 1);
  EXPECT_EQ(q.row, 3);
  EXPECT_EQ(q.hand, "R");
  EXPECT_EQ(std::to_string(q.errors), shown[1].errors);
  EXPECT_EQ(q.errors, 1);
  EXPECT_EQ(std::to_string(q.keys), shown[1].keys);
  EXPECT_EQ(StrReal(q.success_percent, 0, 0) + "%", shown[1].percent);
  ASSERT_TRUE(q.seconds && q.rate);
  EXPECT_EQ(std::to_string(*q.seconds), shown[1].seconds);
  EXPECT_EQ(std::to_string(*q.rate), shown[1].rate);

  const StoredResult& t = rows[2];
  EXPECT_EQ(t.drill, "text practice");
  EXPECT_EQ(t.level, 3);  // the practice file's number
  EXPECT_FALSE(t.row);
  EXPECT_EQ(t.hand, "");
  EXPECT_EQ(t.keys, 11);
  EXPECT_EQ(std::to_string(t.keys), shown[2].keys);
  EXPECT_EQ(t.errors, 2);
  EXPECT_EQ(std::to_string(t.errors), shown[2].errors);
  EXPECT_EQ(StrReal(t.success_percent, 0, 0) + "%", shown[2].percent);
  ASSERT_TRUE(t.seconds && t.rate);
  EXPECT_EQ(std::to_string(*t.seconds), shown[2].seconds);
  EXPECT_EQ(std::to_string(*t.rate), shown[2].rate);

  for (const StoredResult& r : rows) {
    EXPECT_EQ(r.front_end, "terminal");
    std::optional<long> day = progress::DayNumber(r.ended_at);
    ASSERT_TRUE(day) << r.ended_at;
    long today = std::chrono::floor<std::chrono::days>(before).time_since_epoch().count();
    EXPECT_LE(std::labs(*day - today), 1) << r.ended_at;
    EXPECT_EQ(r.ended_at.back(), 'Z');
  }
  EXPECT_EQ(Query(db_path, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(Query(db_path, "PRAGMA user_version"), std::to_string(progress::kSchemaVersion));
  // The folder was made for the learner alone.
  EXPECT_EQ(fs::status(db_path.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

// With no store installed nothing is written anywhere.
TEST_F(ProgressStoreTest, NoStoreKeepsNothing) {
  InstallResultStore(nullptr, {});
  Session();
  EXPECT_FALSE(fs::exists(db_path));
  EXPECT_FALSE(fs::exists(db_path.parent_path()));
}

TEST_F(ProgressStoreTest, DefaultPlaceFollowsXdgDataHomeThenHome) {
  const char* old_xdg = std::getenv("XDG_DATA_HOME");
  const char* old_home = std::getenv("HOME");
  std::string saved_xdg = old_xdg ? old_xdg : "", saved_home = old_home ? old_home : "";
  const passwd* pw = ::getpwuid(::geteuid());
  ASSERT_TRUE(pw != nullptr && pw->pw_dir[0] == '/') << "no home folder for this user";
  const std::string system_home = pw->pw_dir;
  const std::string system_place = system_home + "/.local/share/daktilorama/progress.sqlite";
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* home;
    std::string expected;
    std::string note;  // for the report
  } cases[] = {
      {"/x/data", "/home/l", "/x/data/daktilorama/progress.sqlite", ""},
      {"/x/data", nullptr, "/x/data/daktilorama/progress.sqlite", ""},
      {nullptr, "/home/l", "/home/l/.local/share/daktilorama/progress.sqlite", ""},
      {"", "/home/l", "/home/l/.local/share/daktilorama/progress.sqlite", ""},
      {"relative/data", "/home/l", "/home/l/.local/share/daktilorama/progress.sqlite",
       "XDG_DATA_HOME is not an absolute path and is ignored ('relative/data')"},
      {"relative/data", nullptr, system_place,
       "XDG_DATA_HOME is not an absolute path and is ignored ('relative/data'); HOME is not set: "
       "the home folder of the password database, " +
           system_home + ", is used"},
      {nullptr, nullptr, system_place,
       "HOME is not set: the home folder of the password database, " + system_home + ", is used"},
      {nullptr, "home", system_place,
       "HOME is not an absolute path ('home'): the home folder of the password database, " +
           system_home + ", is used"},
  };
  for (const Case& c : cases) {
    if (c.xdg)
      setenv("XDG_DATA_HOME", c.xdg, 1);
    else
      unsetenv("XDG_DATA_HOME");
    if (c.home)
      setenv("HOME", c.home, 1);
    else
      unsetenv("HOME");
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + ", " + (c.home ? c.home : "(unset)"));
    progress::DefaultPlace place = progress::DefaultDatabasePlace();
    EXPECT_EQ(place.path, c.expected);
    EXPECT_EQ(place.note, c.note);
    EXPECT_EQ(progress::DefaultDatabasePath(), c.expected);
  }
  if (old_xdg)
    setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  if (old_home)
    setenv("HOME", saved_home.c_str(), 1);
  else
    unsetenv("HOME");

  // Every folder made on the way is the learner's alone.
  std::string error;
  ASSERT_TRUE(progress::MakeFoldersFor((dir / "a" / "b" / "f.sqlite").string(), error)) << error;
  EXPECT_EQ(fs::status(dir / "a").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(dir / "a" / "b").permissions() & fs::perms::all, fs::perms::owner_all);
}

// Each way the database can fail: the screens are those of a run without a
// store, the file is left as it was, and --progress tells the cause in one line.
TEST_F(ProgressStoreTest, FailuresLeaveTheScreensAndTheFileAndAreReported) {
  const std::vector<std::string> baseline = Session();
  ASSERT_FALSE(baseline.empty());

  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;  // the fault, at the database's path
    OpenOptions options;
    const char* cause;  // in the store's failure and in --progress's line
    int exit_code;      // of --progress
    bool no_capabilities = false;
  };
  const std::string garbage(8192, 'x');
  sqlite3* locker = nullptr;
  Case cases[] = {
      {"read-only folder",
       [](const fs::path& p) {
         fs::create_directories(p.parent_path());
         fs::permissions(p.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
       },
       {},
       "Permission denied",
       1,
       true},
      {"a directory in place of the file",
       [](const fs::path& p) { fs::create_directories(p); },
       {},
       "Is a directory",
       1},
      {"a damaged file",
       [&](const fs::path& p) {
         fs::create_directories(p.parent_path());
         std::ofstream(p, std::ios::binary) << garbage;
       },
       {},
       "file is not a database",
       1},
      {"locked by another program",
       [&](const fs::path& p) {
         {
           SqliteResultStore first(p.string());
           first.Record(Result{});
         }
         sqlite3_open(p.c_str(), &locker);
         sqlite3_exec(locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
       },
       {},
       "database is locked",
       0},
      {"no space left",
       [](const fs::path& p) { fs::create_directories(p.parent_path()); },
       {.busy_timeout_ms = 1000, .max_page_count = 1},
       "database or disk is full",
       0},
      {"written by a newer version",
       [](const fs::path& p) {
         fs::create_directories(p.parent_path());
         Query(p, "CREATE TABLE results (id INTEGER PRIMARY KEY); PRAGMA user_version = 99");
       },
       {},
       "newer version",
       1},
      {"another program's database",
       [](const fs::path& p) {
         fs::create_directories(p.parent_path());
         Query(p, "CREATE TABLE accounts (id INTEGER PRIMARY KEY)");
       },
       {},
       "not a progress database",
       1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    c.make(db_path);
    const bool was_dir = fs::is_directory(db_path);
    const std::string bytes_before = was_dir ? "" : FileBytes(db_path);
    std::optional<WithoutFileOverride> lowered;
    if (c.no_capabilities) {
      lowered.emplace();
      fs::path probe = db_path.parent_path() / "probe";
      int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (fd >= 0) {
        ::close(fd);
        fs::remove(probe);
        ADD_FAILURE() << "the folder's mode does not stop this user: case not tried";
        lowered.reset();
        fs::permissions(db_path.parent_path(), fs::perms::owner_all);
        continue;
      }
    }
    {
      SqliteResultStore store(db_path.string(), c.options);
      InstallResultStore(&store, "terminal");
      auto t0 = std::chrono::steady_clock::now();
      std::vector<std::string> screens = Session();
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - t0)
                    .count();
      InstallResultStore(nullptr, {});
      EXPECT_EQ(screens, baseline);
      EXPECT_NE(store.Failure().find(c.cause), std::string::npos) << store.Failure();
      EXPECT_EQ(store.recorded(), 0);
      if (locker != nullptr) {
        // Three results, each given up after the busy timeout of about a second.
        EXPECT_GE(ms, 3 * 950);
        EXPECT_LT(ms, 3 * 3000);
      }
    }
    progress::ReportOptions report;
    report.today = *progress::DayNumber("2026-03-15");
    progress::ProgressOutput out = progress::ProgressCommand(db_path.string(), false, report);
    EXPECT_EQ(out.exit_code, c.exit_code) << out.err;
    EXPECT_NE(out.err.find(c.cause), std::string::npos) << out.err;
    EXPECT_EQ(std::count(out.err.begin(), out.err.end(), '\n'), 1) << out.err;
    EXPECT_EQ(out.err.rfind("daktilorama: ", 0), 0u) << out.err;
    lowered.reset();
    if (locker != nullptr) {
      sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(locker);
      locker = nullptr;
    }
    // Nothing deleted, moved or rewritten.
    EXPECT_EQ(fs::is_directory(db_path), was_dir);
    if (!was_dir && !bytes_before.empty()) {
      EXPECT_EQ(FileBytes(db_path), bytes_before);
    }
    fs::permissions(db_path.parent_path(), fs::perms::owner_all);
  }
}

// A real file system that fills up, in a child process with a mount of its own:
// the database's folder on a tmpfs with room for a few pages; filled to the last
// byte before the course starts. The screens stay those of a run without a store,
// no signal comes from the mapped files SQLite uses, and --progress tells of the
// lack of space.
TEST_F(ProgressStoreTest, AFullFileSystemLeavesTheScreensAndIsReported) {
  const fs::path tiny = fs::temp_directory_path() / ("dk-tiny-" + std::to_string(::getpid()));
  const fs::path db = tiny / "progress.sqlite";
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child never goes back to the test runner.
    try {
      ::close(pipe_fds[0]);
      if (!test::MountTinyFileSystem(tiny, 64)) _exit(77);
      {
        // Fill it: a file as large as it takes.
        std::ofstream fill(tiny / "filler", std::ios::binary);
        std::string block(4096, 'f');
        while (fill.write(block.data(), static_cast<std::streamsize>(block.size())) &&
               fill.flush()) {
        }
      }
      std::vector<std::string> baseline = Session();
      Restart();
      SqliteResultStore store(db.string());
      InstallResultStore(&store, "terminal");
      std::vector<std::string> screens = Session();
      InstallResultStore(nullptr, {});
      progress::ReportOptions report;
      report.today = *progress::DayNumber("2026-03-15");
      progress::ProgressOutput out = progress::ProgressCommand(db.string(), false, report);
      std::string text = std::string(screens == baseline ? "same" : "different") + "\n" +
                         std::to_string(store.recorded()) + "\n" + store.Failure() + "\n" + out.err;
      if (::write(pipe_fds[1], text.data(), text.size()) < 0) _exit(2);
      _exit(0);
    } catch (...) {
      _exit(3);
    }
  }
  ::close(pipe_fds[1]);
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) got.append(buf, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  std::error_code ec;
  fs::remove_all(tiny, ec);
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace for a tiny file system here";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::istringstream lines(got);
  std::string same, recorded, failure, message;
  std::getline(lines, same);
  std::getline(lines, recorded);
  std::getline(lines, failure);
  std::getline(lines, message);
  EXPECT_EQ(same, "same");
  EXPECT_EQ(recorded, "0");
  EXPECT_TRUE(failure.find("full") != std::string::npos ||
              failure.find("No space") != std::string::npos)
      << failure;
  EXPECT_NE(message.find("No space left on device"), std::string::npos) << got;
}

// The note of a failure as the report reads it: its first line, the time before
// a tab shown to the minute; no note where the file is missing or empty.
TEST_F(ProgressStoreTest, TheNoteOfAFailureIsItsFirstLine) {
  struct Case {
    const char* bytes;  // nullptr: no file
    bool found;
    const char* when;
    const char* cause;
  };
  const std::vector<Case> cases = {
      {nullptr, false, "", ""},
      {"", false, "", ""},
      {"2026-12-19T08:49:37Z\tdatabase or disk is full\n", true, "2026-12-19 08:49",
       "database or disk is full"},
      {"2026-12-19T08:49:37Z\tfirst\nsecond\n", true, "2026-12-19 08:49", "first"},
      {"2026-12-19T08:49:37Z\tno newline at the end", true, "2026-12-19 08:49",
       "no newline at the end"},
      {"a cause without a time\n", true, "", "a cause without a time"},
      {"short\tcause\n", true, "short", "cause"},
      {"\n", true, "", ""},
  };
  fs::create_directories(db_path.parent_path());
  const std::string note = progress::FailureNotePath(db_path.string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes == nullptr ? "(no file)" : c.bytes);
    fs::remove(note);
    if (c.bytes != nullptr) std::ofstream(note, std::ios::binary) << c.bytes;
    std::optional<progress::FailureNote> got = progress::ReadFailureNote(db_path.string());
    ASSERT_EQ(got.has_value(), c.found);
    if (!got) continue;
    EXPECT_EQ(got->when, c.when);
    EXPECT_EQ(got->cause, c.cause);
  }
  fs::remove(note);
}

// After a failure the next result that can be kept is kept, and the note of the
// failure goes.
TEST_F(ProgressStoreTest, RecordingResumesWhenTheCauseHasGone) {
  fs::create_directories(db_path);  // a directory in its place
  SqliteResultStore store(db_path.string());
  store.Record(Result{});
  EXPECT_NE(store.Failure(), "");
  EXPECT_TRUE(fs::exists(progress::FailureNotePath(db_path.string())));
  fs::remove(db_path);
  Result r;
  r.ended_at = 1700000000;
  r.front_end = "terminal";
  store.Record(r);
  EXPECT_EQ(store.recorded(), 1);
  EXPECT_FALSE(fs::exists(progress::FailureNotePath(db_path.string())));
  EXPECT_EQ(Load(db_path).size(), 1u);
}

Result Numbered(int n) {
  Result r;
  r.drill = Result::Drill::kSequence;
  r.english = true;
  r.level = 2;
  r.number = n;
  r.keys = 30;
  r.errors = n % 7;
  r.success_percent = 90;
  r.seconds = 20;
  r.rate = 90;
  r.ended_at = 1790000000 + n;  // 2026-09-21
  r.front_end = "terminal";
  return r;
}

// Two programs recording at once, from the first result on (both may create
// the file): every result of both is there.
TEST_F(ProgressStoreTest, TwoWritersAtOnceLoseNothing) {
  constexpr int kEach = 300;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  pid_t pids[2];
  for (int w = 0; w < 2; ++w) {
    pids[w] = ::fork();
    ASSERT_GE(pids[w], 0);
    if (pids[w] == 0) {
      char b;
      ::close(go[1]);
      if (::read(go[0], &b, 1) != 0) _exit(3);  // both start when the pipe closes
      SqliteResultStore store(db_path.string());
      for (int n = 0; n < kEach; ++n) store.Record(Numbered(w * kEach + n));
      if (!store.Failure().empty())
        std::fprintf(stderr, "writer %d: %s\n", w, store.Failure().c_str());
      _exit(store.recorded() == kEach && store.Failure().empty() ? 0 : 1);
    }
  }
  ::close(go[0]);
  ::close(go[1]);
  for (pid_t p : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(p, &status, 0), p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(Query(db_path, "SELECT count(*) FROM results"), std::to_string(2 * kEach));
  EXPECT_EQ(Query(db_path, "SELECT count(DISTINCT number) FROM results"),
            std::to_string(2 * kEach));
}

// A program killed with SIGKILL while it records, at several moments: the file
// passes integrity_check and holds every result it had finished.
TEST_F(ProgressStoreTest, KilledWhileRecordingLeavesASoundFileWithEveryFinishedResult) {
  long rows_before = 0;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(done[0]);
      SqliteResultStore store(db_path.string());
      for (int n = 0;; ++n) {
        store.Record(Numbered(n));
        if (store.recorded() > 0 && ::write(done[1], "r", 1) != 1) _exit(2);
      }
    }
    ::close(done[1]);
    // Kill after a different number of finished results each round.
    const long kill_after = 20 + round * 37;
    long finished = 0;
    char buf[64];
    while (finished < kill_after) {
      ssize_t n = ::read(done[0], buf, 1);
      if (n <= 0) break;
      finished += n;
    }
    ::kill(pid, SIGKILL);
    for (ssize_t n; (n = ::read(done[0], buf, sizeof buf)) > 0;) finished += n;
    ::close(done[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(Query(db_path, "PRAGMA integrity_check"), "ok");
    long rows = std::stol(Query(db_path, "SELECT count(*) FROM results"));
    // Each finished result is there; besides them at most the one in hand when
    // the kill came (committed, not yet told).
    EXPECT_GE(rows, rows_before + finished);
    EXPECT_LE(rows, rows_before + finished + 1);
    rows_before = rows;
  }
}

// A database of the first schema, as it was written then: it opens, gains what
// the later versions add, keeps its rows and takes new ones.
TEST_F(ProgressStoreTest, FirstSchemaIsUpgraded) {
  fs::create_directories(db_path.parent_path());
  Query(db_path,
        "PRAGMA journal_mode = WAL;"
        "CREATE TABLE results ("
        " id INTEGER PRIMARY KEY,"
        " ended_at TEXT NOT NULL,"
        " front_end TEXT NOT NULL,"
        " language TEXT NOT NULL CHECK (language IN ('English', 'Hebrew')),"
        " drill TEXT NOT NULL CHECK (drill IN ('key location', 'sequence', 'text practice')),"
        " level INTEGER NOT NULL,"
        " keyboard_row INTEGER,"
        " hand TEXT CHECK (hand IN ('R', 'L')),"
        " number INTEGER NOT NULL,"
        " keys INTEGER NOT NULL,"
        " errors INTEGER NOT NULL,"
        " success_percent REAL NOT NULL,"
        " seconds INTEGER,"
        " rate INTEGER);"
        "INSERT INTO results VALUES (1, '2026-01-02T10:00:00Z', 'terminal', 'Hebrew',"
        " 'key location', 2, NULL, NULL, 1, 20, 3, 85.0, NULL, NULL);"
        "INSERT INTO results VALUES (2, '2026-01-02T10:05:00Z', 'terminal', 'English',"
        " 'sequence', 1, 3, 'L', 1, 25, 2, 92.0, 14, 107);"
        "PRAGMA user_version = 1;");
  ASSERT_EQ(Query(db_path, "PRAGMA user_version"), "1");
  ASSERT_EQ(Query(db_path, "SELECT count(*) FROM sqlite_master WHERE type = 'index'"), "0");

  // The report reads it as it is, before any upgrade.
  EXPECT_EQ(Load(db_path).size(), 2u);

  SqliteResultStore store(db_path.string());
  store.Record(Numbered(1));
  EXPECT_EQ(store.Failure(), "");
  EXPECT_EQ(Query(db_path, "PRAGMA user_version"), std::to_string(progress::kSchemaVersion));
  EXPECT_EQ(Query(db_path, "SELECT name FROM sqlite_master WHERE type = 'index'"),
            "results_by_end");
  std::vector<StoredResult> rows = Load(db_path);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].language, "Hebrew");
  EXPECT_EQ(rows[0].errors, 3);
  EXPECT_EQ(rows[1].hand, "L");
  EXPECT_EQ(rows[1].rate, 107);
  EXPECT_EQ(rows[2].number, 1);
  EXPECT_EQ(Query(db_path, "PRAGMA integrity_check"), "ok");
}

// Text from outside (the front end's name) is bound, never part of a statement.
TEST_F(ProgressStoreTest, TextIsStoredAsGiven) {
  SqliteResultStore store(db_path.string());
  Result r = Numbered(5);
  r.front_end = "x'); DROP TABLE results; --";
  store.Record(r);
  ASSERT_EQ(store.Failure(), "");
  std::vector<StoredResult> rows = Load(db_path);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].front_end, r.front_end);
}

}  // namespace
}  // namespace dk
