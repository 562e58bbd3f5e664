// The progress report over a year of keys, against the same report without
// them, measured in the same run. Not a test: it prints figures and passes or
// fails nothing.
//
//   build/bench/keys_report_bench [--db FILE] [--keys N] [--runs N]
//   build/bench/keys_report_bench --write FILE [--keys N]
//
// The database: FILE when given (a generated year, say), else one written here
// through the program's own store: a year of an hour's practice a day (N keys in
// all, 3 000 000 by default), sequence exercises, key-location series and text
// practice in both languages, each result with its judged keys (--write FILE
// writes it there and stops, for a look or a run of its own). Its copy with
// the keys deleted (same results, same rows) is the baseline.
//
// Timed, the runs taking turns: `daktilorama --progress` on each file, the whole
// process from spawn to exit with its output read (TERM=dumb, NO_COLOR, 80
// columns); and, in process, the key model fed every key as the report feeds it.
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "keystats/keystats.hpp"
#include "machine/results.hpp"
#include "progress/database.hpp"
#include "progress/key_report.hpp"
#include "progress/store.hpp"

#ifndef DK_PROGRAM
#define DK_PROGRAM "daktilorama"
#endif

namespace dk::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A small linear congruential generator: the same year every run.
struct Random {
  uint64_t state = 0x2545F4914F6CDD1DULL;
  uint32_t Next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state >> 33);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

// The keys of one result: `n` keys of the letter rows and the space bar, each
// key with a pace and an error rate of its own that improve over the year.
std::vector<KeyStroke> Keys(Random& rnd, int n, bool english, double progress) {
  static const std::string_view kEnglish = "QWERTYUIOPASDFGHJKL;ZXCVBNM,./";
  std::vector<KeyStroke> keys;
  for (int i = 0; i < n; ++i) {
    KeyStroke k;
    const bool space = i % 6 == 5;
    const int index = space ? 30 : rnd.Below(30);
    k.expected_key = space ? kSpaceKey : static_cast<uint8_t>(11 + index);
    k.expected_char = space     ? ' '
                      : english ? kEnglish[index]
                                : static_cast<uint8_t>(0x80 + index % 27);
    const int slow = 200 + 40 * (index % 7);  // some keys slower than others
    const int wrong_in = 12 + index % 5 + static_cast<int>(progress * 40);
    k.right = rnd.Below(wrong_in) != 0;
    k.typed_key = k.right ? k.expected_key : static_cast<uint8_t>(11 + (index + 1) % 30);
    k.typed_char = k.right ? k.expected_char : static_cast<uint8_t>(k.expected_char + 1);
    int ms = static_cast<int>((slow + rnd.Below(400)) * (1.4 - 0.6 * progress));
    if (rnd.Below(50) == 0) ms += 3000;  // a pause now and then
    k.ms = ClampKeyMs(ms);
    keys.push_back(k);
  }
  return keys;
}

// A year of practice up to now with `total` keys; the number of results.
long WriteYear(const std::string& path, long total) {
  progress::SqliteResultStore store(path);
  Random rnd;
  const int64_t end = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const long per_day = total / 365;
  long written = 0, results = 0;
  for (int day = 0; day < 365 && written < total; ++day) {
    const double progress = day / 365.0;
    int64_t t = end - (365 - day) * 86400LL + 18 * 3600;
    for (long today = 0; today < per_day && written < total; ++results) {
      Result r;
      const int kind = rnd.Below(10);
      r.english = rnd.Below(3) != 0;
      r.drill = kind < 2   ? Result::Drill::kKeyLocation
                : kind < 8 ? Result::Drill::kSequence
                           : Result::Drill::kTextPractice;
      r.level = r.drill == Result::Drill::kTextPractice ? 1 + rnd.Below(10) : 1 + rnd.Below(2);
      r.number = 1 + static_cast<int>(results % 5);
      const int n = r.drill == Result::Drill::kKeyLocation ? 20
                    : r.drill == Result::Drill::kSequence  ? 30 + rnd.Below(31)
                                                           : 40 + rnd.Below(40);
      r.keystrokes = Keys(rnd, n, r.english, progress);
      r.keys = n;
      int ms = 0;
      for (const KeyStroke& k : r.keystrokes) {
        r.errors += k.right ? 0 : 1;
        ms += k.ms;
      }
      r.success_percent = 100.0 * (n - r.errors) / n;
      if (r.drill != Result::Drill::kKeyLocation) {
        r.seconds = std::max(1, ms / 1000);
        r.rate = 60 * n / *r.seconds;
      }
      t += ms / 1000 + 5;
      r.ended_at = t;
      r.front_end = "terminal";
      store.Record(r);
      written += n;
      today += n;
    }
  }
  if (!store.Failure().empty()) std::fprintf(stderr, "store: %s\n", store.Failure().c_str());
  return results;
}

struct Run {
  double ms = 0;
  int status = -1;
  std::size_t bytes = 0;
};

Run Report(const std::string& db) {
  std::vector<std::string> args = {DK_PROGRAM, "--progress", "--progress-db", db};
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::string term = "TERM=dumb", columns = "COLUMNS=80", no_colour = "NO_COLOR=1";
  char* envp[] = {term.data(), columns.data(), no_colour.data(), nullptr};
  int out[2];
  if (::pipe(out) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  Run r;
  auto t0 = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp) != 0) return {};
  ::close(out[1]);
  char buf[65536];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
    r.bytes += static_cast<std::size_t>(n);
  ::close(out[0]);
  ::waitpid(pid, &r.status, 0);
  r.ms = Ms(Clock::now() - t0);
  posix_spawn_file_actions_destroy(&fa);
  return r;
}

// A copy of `db` with every result's keys deleted.
bool WithoutKeys(const std::string& db, const std::string& copy) {
  fs::copy_file(db, copy, fs::copy_options::overwrite_existing);
  sqlite3* c = nullptr;
  if (sqlite3_open(copy.c_str(), &c) != SQLITE_OK) return false;
  bool ok =
      sqlite3_exec(c, "DELETE FROM result_keys; VACUUM;", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(c);
  return ok;
}

}  // namespace
}  // namespace dk::bench

int main(int argc, char** argv) {
  using namespace dk::bench;
  std::string db, write;
  long keys = 3'000'000;
  int runs = 9;
  for (int a = 1; a + 1 < argc; a += 2) {
    if (std::strcmp(argv[a], "--db") == 0) db = argv[a + 1];
    if (std::strcmp(argv[a], "--write") == 0) write = argv[a + 1];
    if (std::strcmp(argv[a], "--keys") == 0) keys = std::max(1L, std::atol(argv[a + 1]));
    if (std::strcmp(argv[a], "--runs") == 0) runs = std::max(1, std::atoi(argv[a + 1]));
  }
  if (!write.empty()) {
    long results = WriteYear(write, keys);
    std::printf("%s: %ld keys in %ld results, %.1f MB\n", write.c_str(), keys, results,
                static_cast<double>(fs::file_size(write)) / 1e6);
    return 0;
  }
  const fs::path dir = fs::temp_directory_path() / ("dk-keys-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  if (db.empty()) {
    db = (dir / "year.sqlite").string();
    auto t0 = Clock::now();
    long results = WriteYear(db, keys);
    std::printf("generated %ld keys in %ld results in %.1f s: %.1f MB\n", keys, results,
                Ms(Clock::now() - t0) / 1000, static_cast<double>(fs::file_size(db)) / 1e6);
  }
  const std::string bare = (dir / "without_keys.sqlite").string();
  if (!WithoutKeys(db, bare)) {
    std::fprintf(stderr, "cannot copy %s without its keys\n", db.c_str());
    return 1;
  }

  // The key model alone, in process: the keys read and fed in as the report does.
  std::string error;
  dk::progress::Db handle = dk::progress::OpenForReading(db, error);
  long total = 0;
  std::vector<double> model_ms;
  for (int i = 0; i < runs && handle; ++i) {
    auto t0 = Clock::now();
    dk::keystats::KeyModel model;
    dk::progress::AddRecordedKeys(handle.get(), model, error);
    model.WeakKeys(true);
    model.WeakKeys(false);
    model_ms.push_back(Ms(Clock::now() - t0));
    total = 0;
    for (bool english : {true, false})
      for (const dk::keystats::KeyFigure& f : model.Figures(english)) total += f.typed;
  }
  handle.reset();

  std::vector<double> with_ms, without_ms;
  std::size_t with_bytes = 0, without_bytes = 0;
  Report(db);  // the file in the page cache for both
  Report(bare);
  for (int i = 0; i < runs; ++i) {
    Run w = Report(db), b = Report(bare);
    if (w.status != 0 || b.status != 0) {
      std::fprintf(stderr, "the report failed (status %d, %d)\n", w.status, b.status);
      return 1;
    }
    with_ms.push_back(w.ms);
    without_ms.push_back(b.ms);
    with_bytes = w.bytes;
    without_bytes = b.bytes;
  }
  const double with = Median(with_ms), without = Median(without_ms);
  std::printf("keys in the database: %ld; runs: %d each, taking turns\n", total, runs);
  std::printf("report with the keys:    median %7.1f ms (%zu bytes out)\n", with, with_bytes);
  std::printf("report without the keys: median %7.1f ms (%zu bytes out)   baseline\n", without,
              without_bytes);
  std::printf("ratio with / without:    %.2f; the keys add %.1f ms\n", with / without,
              with - without);
  std::printf("key model alone (keys read and added): median %.1f ms\n", Median(model_ms));
  std::printf("with the keys under 300 ms: %s\n", with < 300 ? "yes" : "no");
  fs::remove_all(dir);
  return 0;
}
