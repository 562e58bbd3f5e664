/*
 * Streams the judged keys of each result out of SQLite, one joined row at a time, decoding the
 * stored bytes and handing the record to a callback. The two collecting functions are built on
 * that loop: one works on an open connection, the other opens the file itself and closes it on
 * return. Both drop what they gathered if the read fails partway.
 */
#include "progress/recorded_keys.hpp"

#include <string_view>
#include <utility>

#include "progress/database.hpp"

namespace dk::progress {

bool ForEachRecordedKeys(sqlite3* db, const std::function<void(const RecordedKeys&)>& each,
                         std::string& error, long* skipped) {
  if (skipped != nullptr) *skipped = 0;
  std::string cause;
  int version = SchemaVersion(db, cause);
  if (version < 0) {
    error = cause;
    return false;
  }
  if (version < 3) return true;  // no keys were kept then
  const char* sql =
      "SELECT r.id, r.language, r.drill, r.level, r.ended_at, r.front_end, k.keys"
      " FROM result_keys k JOIN results r ON r.id = k.result_id ORDER BY r.ended_at, r.id";
  sqlite3_stmt* raw = nullptr;
  if (Sqlite().prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
    error = Cause(db);
    return false;
  }
  Stmt s(raw);
  auto text = [&](int col) {
    const unsigned char* t = Sqlite().column_text(s.get(), col);
    return t != nullptr ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  };
  // One record is refilled for each row, so the reference given to `each` holds that row's data
  // only during the call; a callback that keeps it must copy it.
  RecordedKeys r;
  int rc;
  while ((rc = Sqlite().step(s.get())) == SQLITE_ROW) {
    const void* blob = Sqlite().column_blob(s.get(), 6);
    const int bytes = Sqlite().column_bytes(s.get(), 6);
    std::optional<std::vector<KeyStroke>> keys = DecodeKeyStrokes(
        std::string_view(static_cast<const char*>(blob), blob != nullptr ? bytes : 0));
    // A NULL or zero-length value reaches the decoder as an empty view; whether it yields nothing
    // or no keys, the row is counted here.
    if (!keys || keys->empty()) {
      if (skipped != nullptr) ++*skipped;
      continue;
    }
    r.result_id = Sqlite().column_int64(s.get(), 0);
    r.language = text(1);
    r.drill = text(2);
    r.level = Sqlite().column_int(s.get(), 3);
    r.ended_at = text(4);
    r.front_end = text(5);
    r.keys = std::move(*keys);
    each(r);
  }
  // Rows before a failed step have already gone to `each`, so false can follow a partial delivery.
  if (rc != SQLITE_DONE) {
    error = Cause(db);
    return false;
  }
  return true;
}

std::vector<RecordedKeys> ReadRecordedKeys(sqlite3* db, std::string& error) {
  std::vector<RecordedKeys> all;
  // `error` is not cleared on success, so pass it in empty to tell a failure from a database
  // without keys.
  if (!ForEachRecordedKeys(
          db, [&](const RecordedKeys& r) { all.push_back(r); }, error))
    all.clear();
  return all;
}

bool LoadRecordedKeys(const std::string& path, std::vector<RecordedKeys>& keys,
                      std::string& error) {
  keys.clear();
  Db db = OpenForReading(path, error);
  if (db == nullptr) return false;
  std::string cause;
  bool ok = ForEachRecordedKeys(
      db.get(), [&](const RecordedKeys& r) { keys.push_back(r); }, cause);
  if (!ok) {
    keys.clear();
    error = path + ": " + cause;
  }
  return ok;
}

}  // namespace dk::progress
