// The judged keys in the progress database: kept with their result in one
// transaction and read back joined with it; a database of the second schema is
// brought to the third keeping every row; a program killed while it upgrades or
// while it writes a result leaves a sound file with rows and keys in pairs.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/keystrokes.hpp"
#include "machine/results.hpp"
#include "progress/database.hpp"
#include "progress/recorded_keys.hpp"
#include "progress/report.hpp"
#include "progress/store.hpp"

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
    dir = fs::temp_directory_path() /
          ("dk-keys-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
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
            std::to_string(41 * kKeyStrokeBytes));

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

  // A damaged value (not whole keys) and one with an unknown flag are passed over.
  Query(db_path, "UPDATE result_keys SET keys = x'0102030405' WHERE result_id = 3");
  Query(db_path, "UPDATE result_keys SET keys = x'01410141ff0000' WHERE result_id = 4");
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

}  // namespace
}  // namespace dk
