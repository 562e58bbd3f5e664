#include "progress/database.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace dk::progress {

namespace {

// Step n brings a database of schema version n - 1 to version n.
constexpr std::array<std::string_view, kSchemaVersion> kSteps = {
    // 1: one row per result shown, times in UTC as 'YYYY-MM-DDTHH:MM:SSZ'.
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
    " rate INTEGER)",
    // 2: the report reads the results in the order they ended.
    "CREATE INDEX results_by_end ON results (ended_at)",
    // 3: the keys judged in each result (EncodeKeyStrokes' bytes), and the drill
    // 'weak keys'. SQLite cannot change a CHECK: the table is made anew, its rows
    // copied with their ids, the old one dropped, and its index made again.
    "CREATE TABLE results_3 ("
    " id INTEGER PRIMARY KEY,"
    " ended_at TEXT NOT NULL,"
    " front_end TEXT NOT NULL,"
    " language TEXT NOT NULL CHECK (language IN ('English', 'Hebrew')),"
    " drill TEXT NOT NULL"
    "  CHECK (drill IN ('key location', 'sequence', 'text practice', 'weak keys')),"
    " level INTEGER NOT NULL,"
    " keyboard_row INTEGER,"
    " hand TEXT CHECK (hand IN ('R', 'L')),"
    " number INTEGER NOT NULL,"
    " keys INTEGER NOT NULL,"
    " errors INTEGER NOT NULL,"
    " success_percent REAL NOT NULL,"
    " seconds INTEGER,"
    " rate INTEGER);"
    "INSERT INTO results_3 (id, ended_at, front_end, language, drill, level, keyboard_row, hand,"
    " number, keys, errors, success_percent, seconds, rate)"
    " SELECT id, ended_at, front_end, language, drill, level, keyboard_row, hand,"
    " number, keys, errors, success_percent, seconds, rate FROM results;"
    "DROP TABLE results;"
    "ALTER TABLE results_3 RENAME TO results;"
    "CREATE INDEX results_by_end ON results (ended_at);"
    "CREATE TABLE result_keys ("
    " result_id INTEGER PRIMARY KEY REFERENCES results(id),"
    " keys BLOB NOT NULL)",
};

bool Exec(sqlite3* db, const char* sql, std::string& error) {
  if (Sqlite().exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  error = Cause(db);
  return false;
}

// The integer a one-row query gives; -1 with the cause on failure.
int QueryInt(sqlite3* db, const char* sql, std::string& error) {
  sqlite3_stmt* raw = nullptr;
  if (Sqlite().prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
    error = Cause(db);
    return -1;
  }
  Stmt s(raw);
  if (Sqlite().step(s.get()) != SQLITE_ROW) {
    error = Cause(db);
    return -1;
  }
  return Sqlite().column_int(s.get(), 0);
}

// The number of schema objects in the file; -1 on failure.
int ObjectCount(sqlite3* db, std::string& error) {
  return QueryInt(db, "SELECT count(*) FROM sqlite_master", error);
}

// The columns of the results table as PRAGMA table_info gives them: every
// schema version has these (a later one may add more).
struct Column {
  std::string_view name, type;
  bool not_null, primary_key;
};
constexpr std::array<Column, 14> kResultColumns = {{
    {"id", "INTEGER", false, true},
    {"ended_at", "TEXT", true, false},
    {"front_end", "TEXT", true, false},
    {"language", "TEXT", true, false},
    {"drill", "TEXT", true, false},
    {"level", "INTEGER", true, false},
    {"keyboard_row", "INTEGER", false, false},
    {"hand", "TEXT", false, false},
    {"number", "INTEGER", true, false},
    {"keys", "INTEGER", true, false},
    {"errors", "INTEGER", true, false},
    {"success_percent", "REAL", true, false},
    {"seconds", "INTEGER", false, false},
    {"rate", "INTEGER", false, false},
}};

// Whether the results table has the program's columns, each with its type and
// constraints; the cause when not (a table of another program that happens to
// be called results, or one made by hand).
bool HasResultColumns(sqlite3* db, std::string& error) {
  sqlite3_stmt* raw = nullptr;
  const char* sql = "SELECT name, type, \"notnull\", pk FROM pragma_table_info('results')";
  if (Sqlite().prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
    error = Cause(db);
    return false;
  }
  Stmt s(raw);
  std::array<bool, kResultColumns.size()> found{};
  int columns = 0;
  auto text = [&](int col) {
    const unsigned char* t = Sqlite().column_text(s.get(), col);
    return t != nullptr ? std::string_view(reinterpret_cast<const char*>(t)) : std::string_view();
  };
  int rc;
  while ((rc = Sqlite().step(s.get())) == SQLITE_ROW) {
    ++columns;
    for (std::size_t i = 0; i < kResultColumns.size(); ++i) {
      const Column& c = kResultColumns[i];
      if (text(0) != c.name) continue;
      std::string type(text(1));
      for (char& ch : type) ch = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
      found[i] = type == c.type && (Sqlite().column_int(s.get(), 2) != 0) == c.not_null &&
                 (Sqlite().column_int(s.get(), 3) != 0) == c.primary_key;
    }
  }
  if (rc != SQLITE_DONE) {
    error = Cause(db);
    return false;
  }
  if (columns == 0) {
    error = "not a progress database (it has no results table)";
    return false;
  }
  for (std::size_t i = 0; i < kResultColumns.size(); ++i) {
    if (found[i]) continue;
    error = "not a progress database (its results table has no column " +
            std::string(kResultColumns[i].name) + " " + std::string(kResultColumns[i].type) +
            (kResultColumns[i].not_null ? " NOT NULL" : "") + ")";
    return false;
  }
  return true;
}

// Checks that the file is a progress database (or empty) that this program
// knows; the version it holds, or -1 with the cause.
int CheckedVersion(sqlite3* db, std::string& error) {
  int version = SchemaVersion(db, error);
  if (version < 0) return -1;
  if (version > kSchemaVersion) {
    error = "written by a newer version of the program (schema " + std::to_string(version) +
            ", this one knows up to " + std::to_string(kSchemaVersion) + ")";
    return -1;
  }
  if (version == 0) {
    int objects = ObjectCount(db, error);
    if (objects < 0) return -1;
    if (objects > 0) {
      error = "not a progress database (it holds other tables)";
      return -1;
    }
  } else if (version <= kSchemaVersion && !HasResultColumns(db, error)) {
    return -1;
  }
  return version;
}

// Applies the missing steps in one transaction; another program may have done
// so meanwhile, so the version is read again inside it.
bool Upgrade(sqlite3* db, std::string& error) {
  if (!Exec(db, "BEGIN IMMEDIATE", error)) return false;
  int version = CheckedVersion(db, error);
  bool ok = version >= 0;
  for (int v = version + 1; ok && v <= kSchemaVersion; ++v)
    ok = Exec(db, std::string(kSteps[static_cast<std::size_t>(v - 1)]).c_str(), error);
  if (ok && version < kSchemaVersion) {
    // The version is this program's own constant; PRAGMA takes no parameters.
    std::string set = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
    ok = Exec(db, set.c_str(), error);
  }
  if (ok) ok = Exec(db, "COMMIT", error);
  if (!ok) Sqlite().exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return ok;
}

// Puts the file in WAL mode (it stays so). The change needs the file to itself
// and SQLite does not wait for that: a program opening it at the same moment is
// waited for here, up to the busy timeout.
bool SetWal(sqlite3* db, int timeout_ms, std::string& error) {
  for (int waited = 0;; waited += 5) {
    sqlite3_stmt* raw = nullptr;
    if (Sqlite().prepare_v2(db, "PRAGMA journal_mode = WAL", -1, &raw, nullptr) != SQLITE_OK) {
      error = Cause(db);
      return false;
    }
    Stmt s(raw);
    int rc = Sqlite().step(s.get());
    if (rc == SQLITE_ROW) {
      const unsigned char* mode = Sqlite().column_text(s.get(), 0);
      if (mode != nullptr && std::string_view(reinterpret_cast<const char*>(mode)) == "wal")
        return true;
    } else if ((rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) {
      error = Cause(db);
      return false;
    }
    if (waited >= timeout_ms) {
      error = rc == SQLITE_ROW ? "cannot change to WAL mode" : Cause(db);
      return false;
    }
    s.reset();
    Sqlite().sleep(5);
  }
}

// What is at `path` (a symbolic link followed): true with `st` filled, or with
// `exists` false when nothing is there; false with the cause when it is nothing
// a database can be, before SQLite opens it (a FIFO would block it for ever).
bool UsableFile(const std::string& path, bool& exists, struct stat& st, std::string& error) {
  exists = false;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    error = std::strerror(errno);
    return false;
  }
  exists = true;
  if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) {
    // A link to nothing: SQLite would make its target, where the link says.
    error = errno == ENOENT ? "a symbolic link to a file that does not exist"
                            : std::string(std::strerror(errno));
    return false;
  }
  if (S_ISREG(st.st_mode)) return true;
  if (S_ISDIR(st.st_mode)) {
    error = std::strerror(EISDIR);
  } else {
    const char* kind = S_ISFIFO(st.st_mode)   ? "a FIFO"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                                              : "of an unknown kind";
    error = std::string("not a regular file (") + kind + ")";
  }
  return false;
}

// Whether this process may write `path` (its effective rights, as SQLite has).
bool Writable(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The log and shared-memory files SQLite keeps beside a database in WAL mode.
std::string WalPath(const std::string& path) { return path + "-wal"; }
std::string ShmPath(const std::string& path) { return path + "-shm"; }

// Whether the log beside `path` may hold a committed page: it is there and
// longer than its header and one frame of the smallest page (a writer that
// could not write one leaves a shorter log behind).
bool LogHoldsPages(const std::string& path) {
  constexpr off_t kHeader = 32, kFrameHeader = 24, kSmallestPage = 512;
  struct stat st {};
  return ::lstat(WalPath(path).c_str(), &st) == 0 &&
         st.st_size >= kHeader + kFrameHeader + kSmallestPage;
}

// A reader (an earlier version's report) of a database that was read-only left
// its -wal and -shm with the database's mode; once the database may be written
// again SQLite still takes the -shm for read-only and refuses every write. The
// learner's own such files get the database's mode back.
void RepairLeftovers(const std::string& path, const struct stat& db) {
  if (!Writable(path)) return;
  for (const std::string& file : {WalPath(path), ShmPath(path)}) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        Writable(file))
      continue;
    ::chmod(file.c_str(), db.st_mode & 0777);
  }
}

// A database path as an SQLite URI with the immutable parameter: every byte
// but the plain ones percent-encoded.
std::string ImmutableUri(const std::string& path) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string uri = path[0] == '/' ? "file://" : "file:";
  for (unsigned char c : path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        std::string_view("/._-~").find(static_cast<char>(c)) != std::string_view::npos) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kDigits[c >> 4];
      uri += kDigits[c & 0xf];
    }
  }
  return uri + "?immutable=1";
}

// Whether a log and its index (32 kB, and a few pages) would not fit beside
// `path`: too little space left in its folder, or a file-size limit below that.
bool NoRoomForLog(const std::string& path) {
  constexpr unsigned long long kRoom = 64 * 1024;
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < kRoom)
    return true;
  struct statvfs fs {};
  if (::statvfs(FolderOf(path).c_str(), &fs) != 0) return false;
  return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < kRoom;
}

}  // namespace

std::string DefaultDatabasePath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (data != nullptr && data[0] == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    base = std::string(home) + "/.local/share";
  }
  return base + "/daktilorama/progress.sqlite";
}

bool MakeFoldersFor(const std::string& file, std::string& error) {
  std::size_t slash = file.rfind('/');
  if (slash == std::string::npos || slash == 0) return true;
  std::string folder = file.substr(0, slash);
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0700) == 0 || errno == EEXIST) continue;
    error = part + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string Cause(sqlite3* db) {
  std::string cause = db != nullptr ? Sqlite().errmsg(db) : "out of memory";
  int sys = db != nullptr ? Sqlite().system_errno(db) : 0;
  if (sys != 0) cause += std::string(" (") + std::strerror(sys) + ")";
  return cause;
}

int SchemaVersion(sqlite3* db, std::string& error) {
  std::string cause;
  int version = QueryInt(db, "PRAGMA user_version", cause);
  if (!cause.empty()) {
    error = cause;
    return -1;
  }
  if (version < 0) {
    // A version this program never writes: the file is someone else's.
    error = "not a progress database (its schema version is " + std::to_string(version) + ")";
    return -1;
  }
  return version;
}

Db OpenForRecording(const std::string& path, const OpenOptions& options, std::string& error) {
  std::string cause;
  if (LoadSqlite(error) == nullptr) return nullptr;
  UseLittleMemory();
  if (!MakeFoldersFor(path, cause)) {
    error = cause;
    return nullptr;
  }
  // A new file is made here, for the learner alone (SQLite's own would follow
  // the umask), and with the system's reason when it cannot be.
  struct stat st {};
  bool exists = false;
  if (!UsableFile(path, exists, st, cause)) {
    error = path + ": " + cause;
    return nullptr;
  }
  bool empty = false;  // a new file, or one never written: no one's data in it
  if (!exists) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) {
      error = path + ": " + std::strerror(errno);
      return nullptr;
    }
    if (fd >= 0) ::close(fd);
    empty = true;
  } else {
    empty = st.st_size == 0;
    RepairLeftovers(path, st);
  }
  sqlite3* raw = nullptr;
  int rc =
      Sqlite().open_v2(path.c_str(), &raw,
                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  Db db(raw);
  if (rc != SQLITE_OK) {
    error = path + ": " + Cause(db.get());
    return nullptr;
  }
  Sqlite().extended_result_codes(db.get(), 1);
  Sqlite().busy_timeout(db.get(), options.busy_timeout_ms);
  // One read first: a damaged file or one of a newer schema is left as it is.
  int version = SchemaVersion(db.get(), cause);
  bool ok = version >= 0;
  if (ok && version > 0) ok = CheckedVersion(db.get(), cause) >= 0;
  if (ok && Sqlite().db_readonly(db.get(), "main") == 1) {
    cause = "attempt to write a readonly database";
    ok = false;
  }
  if (ok && options.max_page_count > 0) {
    std::string limit = "PRAGMA max_page_count = " + std::to_string(options.max_page_count);
    ok = Exec(db.get(), limit.c_str(), cause);
  }
  // An empty file is put in WAL mode before its schema is made, so that making
  // it waits for no disk write either (a file with anything in it is first
  // checked, then changed).
  if (ok && empty && version == 0) ok = SetWal(db.get(), options.busy_timeout_ms, cause);
  if (ok && empty) ok = Exec(db.get(), "PRAGMA synchronous = NORMAL", cause);
  // The schema, checked and made in one transaction: another program may be
  // making it at the same moment.
  if (ok && version != kSchemaVersion) ok = Upgrade(db.get(), cause);
  // WAL: a reader never waits for the course, and a commit is one append. NORMAL
  // synchronisation keeps every commit through a crash of the program; only a
  // power cut may lose the last ones.
  if (ok) ok = SetWal(db.get(), options.busy_timeout_ms, cause);
  if (ok) ok = Exec(db.get(), "PRAGMA synchronous = NORMAL", cause);
  // The log is written back into the file when the program closes it, not after
  // some result in the middle of a drill (that write-back waits for the disk).
  if (ok) ok = Exec(db.get(), "PRAGMA wal_autocheckpoint = 0", cause);
  if (!ok) {
    error = path + ": " + cause;
    return nullptr;
  }
  return db;
}

Db OpenForReading(const std::string& path, std::string& error) {
  if (LoadSqlite(error) == nullptr) return nullptr;
  struct stat st {};
  bool exists = false;
  std::string cause;
  if (!UsableFile(path, exists, st, cause) || !exists) {
    error = path + ": " + (exists ? cause : std::strerror(ENOENT));
    return nullptr;
  }
  // A reader leaves nothing behind. A database in WAL mode gets a log and its
  // index beside it as soon as anyone reads it; opened for writing they go
  // again at the last close (nothing is written: the report only reads), while
  // a read-only connection leaves them, with the database's mode. So: with a
  // log there (a course records, or one ended without its last close) read-only,
  // to see what the log holds; else, where the file, its folder, the disk and
  // the file-size limit take a log, opened for writing; else immutable, which makes no file
  // (without a log no one is recording now, and where no log can be made no one can).
  sqlite3* raw = nullptr;
  int rc;
  if (LogHoldsPages(path)) {
    rc = Sqlite().open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  } else if (Writable(path) && Writable(FolderOf(path)) && !NoRoomForLog(path)) {
    rc = Sqlite().open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  } else {
    rc = Sqlite().open_v2(ImmutableUri(path).c_str(), &raw,
                          SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  }
  Db db(raw);
  if (rc != SQLITE_OK) {
    error = path + ": " + Cause(db.get());
    return nullptr;
  }
  Sqlite().busy_timeout(db.get(), 1000);
  if (CheckedVersion(db.get(), cause) < 0) {
    error = path + ": " + cause;
    return nullptr;
  }
  return db;
}

}  // namespace dk::progress
