// The progress database: where it lives, how it is opened for recording and for
// the report, and its schema. Every statement is prepared with its values bound
// as parameters; no text from outside becomes part of a statement.
#pragma once

#include <memory>
#include <string>

#include "progress/sqlite_api.hpp"

namespace dk::progress {

// Schema versions, kept in PRAGMA user_version. 1: the results table; 2: its
// index by end time, which the report reads in; 3: the table result_keys (the
// judged keys of each result, EncodeKeyStrokes' bytes) and the drill 'weak keys'.
inline constexpr int kSchemaVersion = 3;

// $XDG_DATA_HOME/daktilorama/progress.sqlite, or ~/.local/share/... when
// XDG_DATA_HOME is unset or not an absolute path; empty when neither it nor
// HOME gives a folder.
std::string DefaultDatabasePath();

// Creates the missing folders above `file`, each with mode 0700. False with the
// cause in `error` when one cannot be made.
bool MakeFoldersFor(const std::string& file, std::string& error);

struct DbCloser {
  void operator()(sqlite3* db) const { Sqlite().close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
  void operator()(sqlite3_stmt* s) const { Sqlite().finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// SQLite's message for the last failure on `db`, with the system's when it gave
// one: "unable to open database file (Is a directory)".
std::string Cause(sqlite3* db);

struct OpenOptions {
  int busy_timeout_ms = 1000;
  // A page limit for the file, 0 for none (SQLite's own): lets a test fill it.
  int max_page_count = 0;
};

// Opens the database for recording, creating it and its folders on first use,
// in WAL mode, and brings an older schema up to date (SQLite is loaded first).
// Null with the cause in `error` (the path first) when it cannot: nothing in a file that is not a
// progress database, or one of a newer schema, is changed.
Db OpenForRecording(const std::string& path, const OpenOptions& options, std::string& error);

// Opens an existing database for the report, read only (SQLite is loaded first). Null with the cause when
// it cannot be read or is not a progress database; an empty file opens (schema
// version 0, no results table).
Db OpenForReading(const std::string& path, std::string& error);

// The schema version a database holds, or -1 with the cause in `error`.
int SchemaVersion(sqlite3* db, std::string& error);

}  // namespace dk::progress
