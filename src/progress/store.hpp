// The results store of the terminal and window front ends: every result one
// short transaction in the progress database, its row and its judged keys
// together. A failure never reaches the
// course: the result is dropped, the cause kept (Failure()) and noted in a
// one-line file beside the database for the report, which reads it with
// ReadFailureNote. The database is opened at the first result, and again after a
// failure at the next one.
#pragma once

#include <optional>
#include <string>

#include "machine/results.hpp"
#include "progress/database.hpp"

namespace dk::progress {

// The note of the last failure to record, beside the database.
std::string FailureNotePath(const std::string& db_path);

struct FailureNote {
  std::string when;   // UTC, 'YYYY-MM-DD HH:MM'
  std::string cause;  // the path and SQLite's message
};
std::optional<FailureNote> ReadFailureNote(const std::string& db_path);

class SqliteResultStore : public ResultStore {
 public:
  explicit SqliteResultStore(std::string path, OpenOptions options = {});
  ~SqliteResultStore() override;
  SqliteResultStore(const SqliteResultStore&) = delete;
  SqliteResultStore& operator=(const SqliteResultStore&) = delete;

  void Record(const Result& result) override;

  const std::string& path() const { return path_; }
  // The cause of the last failure in this run; empty when every result was kept.
  const std::string& Failure() const { return failure_; }
  long recorded() const { return recorded_; }

 private:
  bool Open();
  bool Insert(const Result& r);
  // Runs a statement that gives no rows and makes it ready for the next time.
  static bool Step(sqlite3_stmt* s);
  void Failed(std::string cause);

  std::string path_;
  OpenOptions options_;
  Db db_;
  Stmt begin_, insert_, insert_keys_, commit_;
  std::string failure_;
  long recorded_ = 0;
  bool note_checked_ = false;
  bool note_present_ = false;
};

// 'YYYY-MM-DDTHH:MM:SSZ' for seconds since 1970 (UTC).
std::string UtcTimestamp(int64_t seconds);

}  // namespace dk::progress
