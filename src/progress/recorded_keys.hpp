// The keys the drills judged, read back from the progress database with the
// result each belongs to: what the per-key figures, the heatmap and the weak-key
// drill are made of.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/keystrokes.hpp"
#include "progress/sqlite_api.hpp"

namespace dk::progress {

// The judged keys of one result, in the order typed.
struct RecordedKeys {
  int64_t result_id = 0;
  std::string language;   // "English", "Hebrew"
  std::string drill;      // "key location", "sequence", "text practice", "weak keys"
  int level = 0;          // as in the results table
  std::string ended_at;   // 'YYYY-MM-DDTHH:MM:SSZ'
  std::string front_end;  // "terminal", "window", "browser"
  std::vector<KeyStroke> keys;
};

// Calls `each` for every result with keys, in the order they ended (then by id),
// one at a time so that a year of keys is never all in memory. A database older
// than the keys (schema below 3) has none. A value that is not whole keys
// (damaged, or written by someone else) is passed over and counted in
// `*skipped` when given. False with SQLite's cause when the database cannot be read.
bool ForEachRecordedKeys(sqlite3* db, const std::function<void(const RecordedKeys&)>& each,
                         std::string& error, long* skipped = nullptr);

// All of them at once; empty with the cause in `error` when they cannot be read.
std::vector<RecordedKeys> ReadRecordedKeys(sqlite3* db, std::string& error);

// The same from a file, opened read-only (OpenForReading); an error names the path.
bool LoadRecordedKeys(const std::string& path, std::vector<RecordedKeys>& keys, std::string& error);

}  // namespace dk::progress
