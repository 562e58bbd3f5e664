// The judged keys in the progress database: kept with their result in one
// transaction and read back joined with it; a database of the second schema is
// brought to the third keeping every row; a program killed while it upgrades or
// while it writes a result leaves a sound file with rows and keys in pairs.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/keystrokes.hpp"
#include "machine/results.hpp"
#include "progress/database.hpp"
#include "progress/recorded_keys.hpp"
#include "progress/report.hpp"
#include "progress/store.hpp"
#include "support/test_folder.hpp"

namespace dk {
namespace {

namespace fs = std::filesystem;
using progress::RecordedKeys;
using progress::SqliteResultStore;

// Runs SQL on a file outside the store; the first column of the last row.
std::string Query(const fs::path& db_path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  std::string result;
  char* err = nullptr;
  sqlite3_exec(
      db, sql.c_str(),
      [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) = values[0] != nullptr ? values[0] : "NULL";
        return 0;
      },
      &result, &err);
  if (err != nullptr) {
    result = std::string("error: ") + err;
    sqlite3_free(err);
  }
  sqlite3_close(db);
  return result;
}

std::vector<KeyStroke> SomeKeys(int n, int seed) {
  std::vector<KeyStroke> keys;
  for (int i = 0; i < n; ++i) {
    KeyStroke k;
    k.expected_key = static_cast<uint8_t>(1 + (seed + i) % 40);
    k.expected_char = static_cast<uint8_t>('A' + (seed + i) % 26);
    k.right = (i + seed) % 5 != 0;
    k.typed_key = k.right ? k.expected_key : kNoKey;
    k.typed_char = k.right ? k.expected_char : static_cast<uint8_t>(0x80 + i % 27);
    k.ms = static_cast<uint16_t>(100 + 37 * i + seed);
    keys.push_back(k);
  }
  return keys;
}

Result Numbered(int n, int keys) {
  Result r;
  r.drill = n % 3 == 0 ? Result::Drill::kKeyLocation
                       : (n % 3 == 1 ? Result::Drill::kSequence : Result::Drill::kWeakKeys);
  r.english = n % 2 == 0;
  r.level = 1 + n % 3;
  r.number = n;
  r.keys = keys;
  r.errors = 1;
  r.success_percent = 90;
  r.ended_at = 1790000000 + n;
  r.front_end = n % 2 ? "window" : "terminal";
  r.keystrokes = SomeKeys(keys, n);
  return r;
}

class RecordedKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::FreshTestFolder("dk-keys");
    db_path = dir / "progress.sqlite";
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir, db_path;
};

// Each result's keys come back with the result's language, drill, level, end
// time and front end; a result without keys has no keys row; a value that is not
// whole keys is passed over.
TEST_F(RecordedKeysTest, KeysComeBackWithTheirResult) {
  {
    SqliteResultStore store(db_path.string());
    store.Record(Numbered(1, 30));  // sequence, Hebrew, window
    store.Record(Numbered(2, 0));   // no keys judged
    store.Record(Numbered(3, 20));  // key location
    store.Record(Numbered(4, 41));  // sequence, English
    store.Record(Numbered(5, 25));  // weak keys
    ASSERT_EQ(store.Failure(), "");
  }
  EXPECT_EQ(Query(db_path, "SELECT count(*) FROM results"), "5");
  EXPECT_EQ(Query(db_path, "SELECT count(*) FROM result_keys"), "4");
  EXPECT_EQ(Query(db_path, "SELECT length(keys) FROM result_keys WHERE result_id = 4"),
            std::to_string(EncodeKeyStrokes(Numbered(4, 41).keystrokes).size()));

  std::vector<RecordedKeys> all;
  std::string error;
  ASSERT_TRUE(progress::LoadRecordedKeys(db_path.string(), all, error)) << error;
  ASSERT_EQ(all.size(), 4u);
  const int numbers[] = {1, 3, 4, 5};
  for (std::size_t i = 0; i < all.size(); ++i) {
    const int n = numbers[i];
    SCOPED_TRACE("result " + std::to_string(n));
    Result r = Numbered(n, 0);
    EXPECT_EQ(all[i].result_id, n);
    EXPECT_EQ(all[i].language, r.english ? "English" : "Hebrew");
    EXPECT_EQ(all[i].drill, DrillName(r.drill));
    EXPECT_EQ(all[i].level, r.level);
    EXPECT_EQ(all[i].ended_at, progress::UtcTimestamp(r.ended_at));
    EXPECT_EQ(all[i].front_end, r.front_end);
    EXPECT_EQ(all[i].keys, Numbered(n, static_cast<int>(all[i].keys.size())).keystrokes);
  }
  EXPECT_EQ(all[0].keys.size(), 30u);
  EXPECT_EQ(all[2].keys.size(), 41u);
  EXPECT_EQ(all[3].drill, "weak keys");

  // A damaged value (it ends inside a key) and one whose pause is too short to be
  // one are passed over.
  Query(db_path, "UPDATE result_keys SET keys = x'01020304' WHERE result_id = 3");
  Query(db_path, "UPDATE result_keys SET keys = x'414100f0ff0500' WHERE result_id = 4");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  long skipped = 0;
  std::vector<int64_t> ids;
  ASSERT_TRUE(progress::ForEachRecordedKeys(
      db, [&](const RecordedKeys& r) { ids.push_back(r.result_id); }, error, &skipped))
      << error;
  EXPECT_EQ(ids, (std::vector<int64_t>{1, 5}));
  EXPECT_EQ(skipped, 2);
  EXPECT_EQ(progress::ReadRecordedKeys(db, error).size(), 2u);
  sqlite3_close(db);
}

// A database of the first two schemas has no keys: nothing to read, no error.
TEST_F(RecordedKeysTest, AnOlderDatabaseHasNoKeys) {
  sqlite3* db = nullptr;
  ASSERT_EQ(
      sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
      SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db, "CREATE TABLE results (id INTEGER PRIMARY KEY); PRAGMA user_version = 2",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  std::string error;
  bool called = false;
  EXPECT_TRUE(progress::ForEachRecordedKeys(
      db, [&](const RecordedKeys&) { called = true; }, error))
      << error;
  EXPECT_FALSE(called);
  sqlite3_close(db);
}

// The checked-in database of schema 2: after the upgrade every row is there with
// its id and every figure, the index is made again, 'weak keys' results are
// taken, and the new result's keys are kept.
TEST_F(RecordedKeysTest, TheSecondSchemaIsUpgradedKeepingEveryRow) {
  fs::copy_file(fs::path(DK_SOURCE_DIR) / "tests/fixtures/progress_v2.sqlite", db_path);
  ASSERT_EQ(Query(db_path, "PRAGMA user_version"), "2");
  const std::string all_rows =
      "SELECT group_concat(id || '|' || ended_at || '|' || front_end || '|' || language || '|' ||"
      " drill || '|' || level || '|' || ifnull(keyboard_row, 'N') || '|' || ifnull(hand, 'N') ||"
      " '|' || number || '|' || keys || '|' || errors || '|' || success_percent || '|' ||"
      " ifnull(seconds, 'N') || '|' || ifnull(rate, 'N'), ';') FROM (SELECT * FROM results"
      " ORDER BY id)";
  const std::string before = Query(db_path, all_rows);
  ASSERT_EQ(std::count(before.begin(), before.end(), ';'), 7) << before;
  std::vector<progress::StoredResult> read_before, read_after;
  std::string error;
  ASSERT_TRUE(progress::LoadResults(db_path.string(), read_before, error)) << error;

  {
    SqliteResultStore store(db_path.string());
    Result r = Numbered(5, 30);  // a weak-keys result, which schema 2 refused
    r.ended_at = 1798800000;     // 2027-01-01, after the others
    store.Record(r);
    ASSERT_EQ(store.Failure(), "");
  }
  EXPECT_EQ(Query(db_path, "PRAGMA user_version"), "3");
  EXPECT_EQ(Query(db_path, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(Query(db_path, all_rows + " WHERE id <= 12").substr(0, before.size()), before);
  EXPECT_EQ(Query(db_path, "SELECT count(*) FROM results"), "9");
  EXPECT_EQ(Query(db_path, "SELECT max(id) FROM results"), "13");  // ids go on after 12
  EXPECT_EQ(Query(db_path, "SELECT drill FROM results WHERE id = 13"), "weak keys");
  EXPECT_EQ(Query(db_path, "SELECT result_id || ':' || length(keys) FROM result_keys"),
            "13:" + std::to_string(EncodeKeyStrokes(Numbered(5, 30).keystrokes).size()));
  EXPECT_EQ(Query(db_path,
                  "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master ORDER BY name)"),
            "result_keys,results,results_by_end");
  // The CHECKs hold as before.
  EXPECT_NE(Query(db_path,
                  "INSERT INTO results (ended_at, front_end, language, drill, level, number,"
                  " keys, errors, success_percent) VALUES ('x', 'x', 'Klingon', 'sequence', 1, 1,"
                  " 1, 0, 100)")
                .find("CHECK constraint failed"),
            std::string::npos);
  ASSERT_TRUE(progress::LoadResults(db_path.string(), read_after, error)) << error;
  ASSERT_EQ(read_after.size(), read_before.size() + 1);
  for (std::size_t n = 0; n < read_before.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(read_after[n].ended_at, read_before[n].ended_at);
    EXPECT_EQ(read_after[n].drill, read_before[n].drill);
    EXPECT_EQ(read_after[n].success_percent, read_before[n].success_percent);
    EXPECT_EQ(read_after[n].seconds, read_before[n].seconds);
    EXPECT_EQ(read_after[n].rate, read_before[n].rate);
    EXPECT_EQ(read_after[n].row, read_before[n].row);
  }
  // The report of the old rows is the same, the new result aside.
  progress::ReportOptions o;
  o.today = *progress::DayNumber("2026-12-24");
  read_after.pop_back();
  EXPECT_EQ(progress::FormatReport(read_after, o), progress::FormatReport(read_before, o));
  EXPECT_EQ(progress::FormatCsv(read_after), progress::FormatCsv(read_before));
}

// A database of schema 2 large enough that its upgrade takes a while, a program
// killed while it upgrades: the file is sound and still of schema 2 with every
// row (or, when the kill came after the commit, of schema 3 with every row).
TEST_F(RecordedKeysTest, KilledDuringTheUpgradeLeavesTheSecondSchema) {
  constexpr int kRows = 200000;
  const fs::path wal = db_path.string() + "-wal";
  int killed_midway = 0;
  for (int round = 0; round < 6 && killed_midway < 1; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove(db_path);
    fs::remove(wal);
    fs::remove(db_path.string() + "-shm");
    fs::copy_file(fs::path(DK_SOURCE_DIR) / "tests/fixtures/progress_v2.sqlite", db_path);
    ASSERT_EQ(Query(db_path,
                    "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                        std::to_string(100 + kRows - 1) +
                        ") INSERT INTO results SELECT i, '2026-12-25T10:00:00Z', 'terminal',"
                        " 'English', 'sequence', 2, NULL, NULL, i % 4 + 1, 30, i % 7,"
                        " (30 - i % 7) * 100.0 / 30, 20, 90 FROM n;"
                        " PRAGMA wal_checkpoint(TRUNCATE); SELECT count(*) FROM results"),
              std::to_string(kRows + 8));
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::string error;
      progress::Db db = progress::OpenForRecording(db_path.string(), {}, error);
      _exit(db != nullptr ? 0 : 1);
    }
    // The upgrade's copy spills into the log long before it commits: kill then.
    bool exited = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      std::error_code ec;
      auto size = fs::file_size(wal, ec);
      if (!ec && size > 256 * 1024) break;
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        exited = true;
        break;
      }
      ASSERT_LT(std::chrono::steady_clock::now(), deadline);
      ::usleep(200);
    }
    if (!exited) {
      ::kill(pid, SIGKILL);
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      exited = !(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    EXPECT_EQ(Query(db_path, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Query(db_path, "SELECT count(*) FROM results"), std::to_string(kRows + 8));
    const std::string version = Query(db_path, "PRAGMA user_version");
    if (version == "2") {
      ++killed_midway;
      EXPECT_EQ(Query(db_path, "SELECT count(*) FROM sqlite_master WHERE name = 'result_keys'"),
                "0");
      EXPECT_EQ(Query(db_path,
                      "SELECT sql LIKE '%weak keys%' FROM sqlite_master"
                      " WHERE name = 'results'"),
                "0");
      EXPECT_EQ(Query(db_path, "SELECT count(*) FROM sqlite_master WHERE name = 'results_3'"), "0");
      // The next start upgrades it.
      std::string error;
      EXPECT_NE(progress::OpenForRecording(db_path.string(), {}, error), nullptr) << error;
      EXPECT_EQ(Query(db_path, "PRAGMA user_version"), "3");
      EXPECT_EQ(Query(db_path, "SELECT count(*) FROM results"), std::to_string(kRows + 8));
    } else {
      EXPECT_EQ(version, "3");
    }
  }
  EXPECT_GE(killed_midway, 1) << "no kill came during an upgrade";
}

// A program killed with SIGKILL while it records results with their keys, at
// several moments: the file is sound, every result row has its keys and every
// keys row its result.
TEST_F(RecordedKeysTest, KilledDuringAnExerciseEndWriteLeavesRowsAndKeysInPairs) {
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(done[0]);
      SqliteResultStore store(db_path.string());
      for (int n = 1;; ++n) {
        store.Record(Numbered(n, 20 + n % 25));
        if (store.recorded() > 0 && ::write(done[1], "r", 1) != 1) _exit(2);
      }
    }
    ::close(done[1]);
    const long kill_after = 10 + round * 23;
    long finished = 0;
    char buf[64];
    while (finished < kill_after && ::read(done[0], buf, 1) == 1) ++finished;
    ::kill(pid, SIGKILL);
    ::close(done[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(Query(db_path, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Query(db_path,
                    "SELECT count(*) FROM results WHERE id NOT IN"
                    " (SELECT result_id FROM result_keys)"),
              "0");
    EXPECT_EQ(Query(db_path,
                    "SELECT count(*) FROM result_keys WHERE result_id NOT IN"
                    " (SELECT id FROM results)"),
              "0");
    // Every keys value whole: none is passed over as damaged.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    long skipped = -1;
    std::string error;
    EXPECT_TRUE(progress::ForEachRecordedKeys(
        db, [](const RecordedKeys&) {}, error, &skipped))
        << error;
    sqlite3_close(db);
    EXPECT_EQ(skipped, 0);
    EXPECT_GE(std::stol(Query(db_path, "SELECT count(*) FROM results")), kill_after);
  }
}

}  // namespace
}  // namespace dk
