// What keeping results costs, against baselines measured in the same run. Not a
// test: it prints figures and passes or fails nothing.
//
//   build/bench/progress_bench [--exercises N] [--results N] [--runs N]
//
// 1. The screen after a result: the wall time from the last key of a sequence
//    exercise (text practice, kind 3, on the scripted machine) until the drill
//    waits at its next prompt, the result row and its recording included; with
//    no store installed (the baseline) and with the SQLite store on a file in a
//    fresh folder of the build tree's disk, the runs taking turns.
// 2. The report: `daktilorama --progress` on a database of N results (10 000),
//    the whole process from spawn to exit with its output read, against
//    `daktilorama --version` (the start and end of the program alone); and the
//    report made in process.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "drills/sequence.hpp"
#include "machine/crt.hpp"
#include "machine/results.hpp"
#include "progress/report.hpp"
#include "progress/store.hpp"
#include "spawn.hpp"
#include "support/course_fixture.hpp"
#include "support/script_platform.hpp"
#include "varbl.hpp"

#ifndef DK_PROGRAM
#define DK_PROGRAM "daktilorama"
#endif

extern char** environ;

namespace dk::bench {
namespace {

using Clock = std::chrono::steady_clock;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// One drill of `lines` exercises of "ab"; the screen time after each result.
void RunExercises(test::ScriptPlatform& keys, int lines, std::vector<double>& screen_us) {
  test::ResetSharedState();
  keys.Clear();
  keys.wait_before_stroke_ns = 20'000'000 + 10'000'000;  // one idle pass before each key
  ENGHEB = 1;
  EXECNUM = 3;
  EXECNM = std::string(20, 'T');
  for (int n = 1; n <= lines; ++n) VE[static_cast<std::size_t>(n)] = "ab";
  IRN = static_cast<Integer>(lines);
  ISR = 1;
  Clock::time_point last_key{};
  bool timing = false;
  keys.on_wait = [&] {
    if (timing) {
      screen_us.push_back(Us(Clock::now() - last_key));
      timing = false;
    }
    if (XX == 2) {
      keys.Type("a");
    } else if (XX == 1) {
      keys.Type("b");
      timing = true;
      last_key = Clock::now();
    } else {
      keys.Type("\r");  // the prompt, or the final wait
    }
  };
  EXECPROC3();
}

Result Numbered(int n, int64_t start) {
  Result r;
  r.drill = n % 3 == 0 ? Result::Drill::kKeyLocation : Result::Drill::kSequence;
  r.english = n % 2 == 0;
  r.level = 1 + n % 2;
  r.number = 1 + n % 4;
  r.keys = r.drill == Result::Drill::kKeyLocation ? 20 : 30;
  r.errors = n % 5;
  r.success_percent = (r.keys - r.errors) * 100.0 / r.keys;
  if (r.drill != Result::Drill::kKeyLocation) {
    r.seconds = 15 + n % 10;
    r.rate = 60 * r.keys / *r.seconds;
  }
  r.ended_at = start + static_cast<int64_t>(n) * 400;  // about 46 days of results
  r.front_end = "terminal";
  return r;
}

}  // namespace
}  // namespace dk::bench

int main(int argc, char** argv) {
  using namespace dk;
  using namespace dk::bench;
  namespace fs = std::filesystem;
  int exercises = 600, results = 10000, runs = 15;
  for (int a = 1; a + 1 < argc; ++a) {
    if (std::strcmp(argv[a], "--exercises") == 0) exercises = std::max(30, std::atoi(argv[a + 1]));
    if (std::strcmp(argv[a], "--results") == 0) results = std::max(1, std::atoi(argv[a + 1]));
    if (std::strcmp(argv[a], "--runs") == 0) runs = std::max(1, std::atoi(argv[a + 1]));
  }
  const fs::path dir = fs::current_path() / ("progress-bench-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);

  // 1. The screen after a result.
  test::ScriptPlatform keys(CON());
  InstallPlatform(&keys);
  std::vector<double> without, with;
  double created_ms = 0, opened_ms = 0;
  {
    // The first result ever makes the file and its schema.
    progress::SqliteResultStore store((dir / "screen.sqlite").string());
    InstallResultStore(&store, "terminal");
    std::vector<double> first;
    RunExercises(keys, 1, first);
    created_ms = first.empty() ? 0 : first[0] / 1000.0;
    InstallResultStore(nullptr, {});
  }
  {
    // The first result of a later run opens the file.
    progress::SqliteResultStore store((dir / "screen.sqlite").string());
    InstallResultStore(&store, "terminal");
    std::vector<double> first;
    RunExercises(keys, 1, first);
    opened_ms = first.empty() ? 0 : first[0] / 1000.0;
    std::vector<double> warm;
    InstallResultStore(nullptr, {});
    RunExercises(keys, 30, warm);  // warm-up
    for (int done = 0; done < exercises; done += 30) {
      InstallResultStore(nullptr, {});
      RunExercises(keys, 30, without);
      InstallResultStore(&store, "terminal");
      RunExercises(keys, 30, with);
    }
    InstallResultStore(nullptr, {});
    if (!store.Failure().empty()) std::printf("store failure: %s\n", store.Failure().c_str());
  }
  InstallPlatform(nullptr);

  std::printf("The screen after a result: last key of an exercise to the next prompt's wait\n");
  std::printf("(%zu results each, wall time, in process on the scripted machine)\n\n", with.size());
  std::printf("  %-28s %10s %10s %10s\n", "", "median", "p99", "max");
  std::printf("  %-28s %8.1f us %7.1f us %7.1f us\n", "no store (baseline)",
              Percentile(without, 0.5), Percentile(without, 0.99), Percentile(without, 1));
  std::printf("  %-28s %8.1f us %7.1f us %7.1f us\n", "SQLite store", Percentile(with, 0.5),
              Percentile(with, 0.99), Percentile(with, 1));
  std::printf("  added by recording: median %.3f ms, p99 %.3f ms (limit 2 ms); ratio %.1fx\n",
              (Percentile(with, 0.5) - Percentile(without, 0.5)) / 1000.0,
              (Percentile(with, 0.99) - Percentile(without, 0.99)) / 1000.0,
              Percentile(with, 0.5) / std::max(Percentile(without, 0.5), 0.001));
  std::printf("  the first result ever (makes the file): %.3f ms\n", created_ms);
  std::printf("  the first result of a run (opens the file): %.3f ms\n\n", opened_ms);

  // 2. The report of `results` results.
  const std::string db = (dir / "report.sqlite").string();
  // Results up to now: the program's report, which reads the clock, draws its charts.
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const int64_t start = now - static_cast<int64_t>(results) * 400;
  {
    progress::SqliteResultStore store(db);
    auto t0 = Clock::now();
    for (int n = 0; n < results; ++n) store.Record(Numbered(n, start));
    double per = Us(Clock::now() - t0) / results;
    std::printf("Writing %d results in a row: %.1f us each\n\n", results, per);
  }
  std::vector<double> report_ms, version_ms, in_process_ms;
  std::size_t report_bytes = 0;
  bool failed = false;
  for (int r = 0; r < runs + 1; ++r) {
    Spawned v = Spawn({DK_PROGRAM, "--version"}, environ);
    Spawned p = Spawn({DK_PROGRAM, "--progress", "--progress-db", db}, environ);
    failed = failed || v.status != 0 || p.status != 0;
    report_bytes = p.bytes;
    auto t0 = Clock::now();
    progress::ReportOptions o;
    o.today = now / 86400;
    std::size_t n = progress::ProgressCommand(db, false, o).out.size();
    double ms = Us(Clock::now() - t0) / 1000.0;
    if (r == 0 || n == 0) continue;  // the first round warms the file cache
    version_ms.push_back(v.ms);
    report_ms.push_back(p.ms);
    in_process_ms.push_back(ms);
  }
  std::printf("The report of %d results (%zu bytes of text), median of %d runs\n\n", results,
              report_bytes, runs);
  std::printf("  daktilorama --version (baseline)   %7.2f ms\n", Percentile(version_ms, 0.5));
  std::printf("  daktilorama --progress             %7.2f ms (limit 100 ms); ratio %.1fx\n",
              Percentile(report_ms, 0.5),
              Percentile(report_ms, 0.5) / std::max(Percentile(version_ms, 0.5), 0.001));
  std::printf("  the report in process              %7.2f ms\n", Percentile(in_process_ms, 0.5));
  if (failed) std::printf("  (a run did not end with 0: figures not valid)\n");
  fs::remove_all(dir);
  return 0;
}
