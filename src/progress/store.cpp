#include "progress/store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

namespace dk::progress {

namespace {

constexpr const char* kInsert =
    "INSERT INTO results (ended_at, front_end, language, drill, level, keyboard_row, hand,"
    " number, keys, errors, success_percent, seconds, rate)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)";
constexpr const char* kInsertKeys = "INSERT INTO result_keys (result_id, keys) VALUES (?1, ?2)";
// The write lock is taken at the start: the busy timeout then covers a second
// program writing at the same moment.
constexpr const char* kBegin = "BEGIN IMMEDIATE";
constexpr const char* kCommit = "COMMIT";

// Writes the note of a failure (best effort: a folder that takes no database
// takes no note either, and the report then finds the cause itself).
void WriteNote(const std::string& db_path, const std::string& cause) {
  auto now = std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
  std::string line = UtcTimestamp(now) + "\t" + cause + "\n";
  std::string note = FailureNotePath(db_path);
  // Truncating keeps just the latest failure, and a symbolic link under the note's name is
  // refused.
  int fd = ::open(note.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ssize_t n = ::write(fd, line.data(), line.size());
  (void)n;
  ::close(fd);
}

}  // namespace

std::string FailureNotePath(const std::string& db_path) { return db_path + ".last-error"; }

std::optional<FailureNote> ReadFailureNote(const std::string& db_path) {
  // The note is one line; its first 4 kB are enough of it.
  int fd = ::open(FailureNotePath(db_path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buf[4096];
  ssize_t n;
  do {
    n = ::read(fd, buf, sizeof buf);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return std::nullopt;
  std::string line(buf, static_cast<std::size_t>(n));
  // Without a newline find gives npos, the largest size, so min keeps the whole text.
  line.resize(std::min(line.find('\n'), line.size()));
  std::size_t tab = line.find('\t');
  // Without a tab there is no time to split off, so the whole line counts as the cause.
  if (tab == std::string::npos) return FailureNote{"", line};
  std::string when = line.substr(0, tab);
  // 'YYYY-MM-DDTHH:MM:SSZ' shown as 'YYYY-MM-DD HH:MM'
  if (when.size() >= 16 && when[10] == 'T') when = when.substr(0, 10) + " " + when.substr(11, 5);
  return FailureNote{when, line.substr(tab + 1)};
}

std::string UtcTimestamp(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

SqliteResultStore::SqliteResultStore(std::string path, OpenOptions options)
    : path_(std::move(path)), options_(options) {}

SqliteResultStore::~SqliteResultStore() {
  begin_.reset();
  insert_.reset();
  insert_keys_.reset();
  commit_.reset();
  db_.reset();
}

bool SqliteResultStore::Open() {
  if (!note_checked_) {
    note_checked_ = true;
    note_present_ = ::access(FailureNotePath(path_).c_str(), F_OK) == 0;
  }
  if (path_.empty()) {
    Failed("no folder for the progress database (neither XDG_DATA_HOME nor HOME is set)");
    return false;
  }
  std::string error;
  Db db = OpenForRecording(path_, options_, error);
  if (db == nullptr) {
    Failed(error);
    return false;
  }
  auto prepare = [&](const char* sql, Stmt& into) {
    sqlite3_stmt* raw = nullptr;
    if (Sqlite().prepare_v3(db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) !=
        SQLITE_OK)
      return false;
    into.reset(raw);
    return true;
  };
  if (!prepare(kBegin, begin_) || !prepare(kInsert, insert_) ||
      !prepare(kInsertKeys, insert_keys_) || !prepare(kCommit, commit_)) {
    Failed(path_ + ": " + Cause(db.get()));
    begin_.reset();
    insert_.reset();
    insert_keys_.reset();
    commit_.reset();
    return false;
  }
  db_ = std::move(db);
  return true;
}

bool SqliteResultStore::Step(sqlite3_stmt* s) {
  bool done = Sqlite().step(s) == SQLITE_DONE;
  Sqlite().reset(s);
  return done;
}

bool SqliteResultStore::Insert(const Result& r) {
  sqlite3_stmt* s = insert_.get();
  Sqlite().reset(s);
  Sqlite().clear_bindings(s);
  std::string ended = UtcTimestamp(r.ended_at);
  std::string_view drill = DrillName(r.drill);
  const char* language = r.english ? "English" : "Hebrew";
  bool ok = Sqlite().bind_text(s, 1, ended.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
            Sqlite().bind_text(s, 2, r.front_end.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
            Sqlite().bind_text(s, 3, language, -1, SQLITE_STATIC) == SQLITE_OK &&
            Sqlite().bind_text(s, 4, drill.data(), static_cast<int>(drill.size()), SQLITE_STATIC) ==
                SQLITE_OK &&
            Sqlite().bind_int(s, 5, r.level) == SQLITE_OK &&
            Sqlite().bind_int(s, 8, r.number) == SQLITE_OK &&
            Sqlite().bind_int(s, 9, r.keys) == SQLITE_OK &&
            Sqlite().bind_int(s, 10, r.errors) == SQLITE_OK &&
            Sqlite().bind_double(s, 11, r.success_percent) == SQLITE_OK;
  if (ok && r.row != 0) ok = Sqlite().bind_int(s, 6, r.row) == SQLITE_OK;
  if (ok && (r.side == 'R' || r.side == 'L')) {
    ok = Sqlite().bind_text(s, 7, r.side == 'R' ? "R" : "L", 1, SQLITE_STATIC) == SQLITE_OK;
  }
  if (ok && r.seconds) ok = Sqlite().bind_int(s, 12, *r.seconds) == SQLITE_OK;
  if (ok && r.rate) ok = Sqlite().bind_int(s, 13, *r.rate) == SQLITE_OK;
  // The row and its keys in one transaction: a file never holds one without the
  // other, whenever the program is stopped.
  if (!ok || !Step(begin_.get())) {
    Failed(path_ + ": " + Cause(db_.get()));
    return false;
  }
  ok = Step(s);
  if (ok && !r.keystrokes.empty()) {
    sqlite3_stmt* k = insert_keys_.get();
    std::string bytes = EncodeKeyStrokes(r.keystrokes);
    ok = Sqlite().bind_int64(k, 1, Sqlite().last_insert_rowid(db_.get())) == SQLITE_OK &&
         Sqlite().bind_blob(k, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC) ==
             SQLITE_OK &&
         Step(k);
    Sqlite().clear_bindings(k);
  }
  if (ok) ok = Step(commit_.get());
  if (!ok) {
    Failed(path_ + ": " + Cause(db_.get()));
    Sqlite().exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  return ok;
}

void SqliteResultStore::Record(const Result& result) {
  try {
    if (db_ == nullptr && !Open()) return;
    if (!Insert(result)) {
      // Opened again at the next result: the cause may have gone (a lock, a
      // full disk) or need a fresh look at the file.
      begin_.reset();
      insert_.reset();
      insert_keys_.reset();
      commit_.reset();
      db_.reset();
      return;
    }
    ++recorded_;
    if (note_present_) {
      ::unlink(FailureNotePath(path_).c_str());
      note_present_ = false;
    }
  } catch (...) {
    // Out of memory while building a text: the result is lost, the course goes on.
    failure_ = "out of memory";
  }
}

void SqliteResultStore::Failed(std::string cause) {
  failure_ = std::move(cause);
  // With an empty path the note would be named just ".last-error" and land in the working
  // directory, so the cause stays in memory only.
  if (path_.empty()) return;
  WriteNote(path_, failure_);
  // Asks the file system because WriteNote may have given up silently, while an older note may
  // still be there.
  note_present_ = ::access(FailureNotePath(path_).c_str(), F_OK) == 0;
}

}  // namespace dk::progress
