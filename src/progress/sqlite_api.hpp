// The SQLite functions the results store and the report use, resolved from the
// library loaded with dlopen when the first result is kept or the report runs.
// Loaded with dlopen: a start is 1.6 ms of CPU without SQLite mapped, 2.1 ms with
// it (gtypist 3.1, typespeed 2.6); bench/peer_bench.py.
#pragma once

#include <sqlite3.h>

#include <string>

namespace dk::progress {

// clang-format off
#define DK_SQLITE_FUNCTIONS(X)                                                        \
  X(open_v2) X(close_v2) X(extended_result_codes) X(busy_timeout) X(db_readonly)      \
  X(exec) X(prepare_v2) X(prepare_v3) X(step) X(reset) X(finalize) X(clear_bindings)  \
  X(bind_text) X(bind_int) X(bind_int64) X(bind_double) X(bind_blob) X(column_int)    \
  X(column_int64) X(column_double) X(column_text) X(column_blob) X(column_bytes)      \
  X(column_type) X(last_insert_rowid) X(errmsg) X(system_errno) X(sleep) X(config)
// clang-format on

struct SqliteApi {
#define DK_SQLITE_MEMBER(name) decltype(&::sqlite3_##name) name = nullptr;
  DK_SQLITE_FUNCTIONS(DK_SQLITE_MEMBER)
#undef DK_SQLITE_MEMBER
};

// Loads the library (once; it stays loaded) and resolves every function above;
// nullptr, with the cause in `error`, when the library or one of them is missing.
// Member foo is sqlite3_foo.
const SqliteApi* LoadSqlite(std::string& error);

// For a process that keeps a result at a time: by default every connection gets
// lookaside buffers (some 120 kB, every slot written when it opens) and a bulk
// page cache (20 pages, each written at the first read), which a report reading
// thousands of rows gains from; without them SQLite takes its memory a piece at a
// time as it needs it. After LoadSqlite and before the first database opens; once
// one has (the report in the same process), SQLite keeps its settings.
void UseLittleMemory();

// The library LoadSqlite loaded; only where it has (a database is open).
const SqliteApi& Sqlite();

}  // namespace dk::progress
