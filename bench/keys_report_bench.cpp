// The progress report over a year of keys, against the same report without
// them, measured in the same run. Not a test: it prints figures and passes or
// fails nothing.
//
//   build/bench/keys_report_bench [--db FILE] [--keys N] [--runs N]
//
// The database: FILE when given, else a year of practice made here with
// make_year_db (3 000 000 judged keys, or N with --keys; the same file every
// run). Its copy with every result's keys deleted (the same results, the same
// rows) is the baseline.
//
// Timed, the runs taking turns: `daktilorama --progress` on each file, the whole
// process from spawn to exit with its output read (TERM=dumb, NO_COLOR, 80
// columns); and, in process, the key model fed every key as the report feeds it.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "keystats/keystats.hpp"
#include "progress/database.hpp"
#include "progress/key_report.hpp"
#include "progress/store.hpp"
#include "spawn.hpp"

#ifndef DK_PROGRAM
#define DK_PROGRAM "daktilorama"
#endif
#ifndef DK_MAKE_YEAR_DB
#define DK_MAKE_YEAR_DB "make_year_db"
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

// Runs `args` to its end with its output read; TERM=dumb, NO_COLOR, 80 columns.
Spawned Run(const std::vector<std::string>& args) {
  std::string term = "TERM=dumb", columns = "COLUMNS=80", no_colour = "NO_COLOR=1";
  char* envp[] = {term.data(), columns.data(), no_colour.data(), nullptr};
  return Spawn(args, envp);
}

Spawned Report(const std::string& db) {
  return Run({DK_PROGRAM, "--progress", "--progress-db", db});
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
  std::string db;
  long keys = 3'000'000;
  int runs = 9;
  for (int a = 1; a + 1 < argc; a += 2) {
    if (std::strcmp(argv[a], "--db") == 0) db = argv[a + 1];
    if (std::strcmp(argv[a], "--keys") == 0) keys = std::max(1L, std::atol(argv[a + 1]));
    if (std::strcmp(argv[a], "--runs") == 0) runs = std::max(1, std::atoi(argv[a + 1]));
  }
  const fs::path dir = fs::temp_directory_path() / ("dk-keys-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  if (db.empty()) {
    db = (dir / "year.sqlite").string();
    auto t0 = Clock::now();
    Spawned made = Run({DK_MAKE_YEAR_DB, db, "--keys", std::to_string(keys)});
    if (made.status != 0) {
      std::fprintf(stderr, "make_year_db failed (status %d)\n", made.status);
      return 1;
    }
    std::printf("made a year of %ld keys in %.1f s: %.1f MB\n", keys, Ms(Clock::now() - t0) / 1000,
                static_cast<double>(fs::file_size(db)) / 1e6);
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
    Spawned w = Report(db), b = Report(bare);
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
