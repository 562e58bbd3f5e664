// What recording the judged keys costs a typed key, the end of an exercise and
// memory. Built twice: record_bench, the drills as the program has them, and
// record_bench_unrecorded, the same drills compiled with DK_NO_KEY_LOG (they
// record no key; results are kept all the same). bench/record_bench.py runs the
// two in turns and prints their ratios. Not a test: it prints figures.
//
//   build/bench/record_bench [--exercises N] [--series N]
//
// On the scripted machine with the platform's real monotonic clock and the
// SQLite store on a fresh file in the current folder, it types text-practice
// exercises (41 characters, one key in eight wrong) and key-location series,
// and prints one line of figures:
//   key_cpu_ns: thread CPU per judged key from the key handed over until the
//     drill waits for the next one, keys that end an exercise or series left out
//     (mean and median);
//   end_wall_us: wall time from the last key of an exercise until the drill
//     waits at its prompt, the result written and the row drawn (median, p99);
//   first_end_wall_us: the same for the first result, which opens the database;
//   maxrss_kb: peak resident memory of the process.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "course/helpers.hpp"
#include "drills/keylocation.hpp"
#include "drills/sequence.hpp"
#include "lessons/frame.hpp"
#include "machine/crt.hpp"
#include "machine/pumped_platform.hpp"
#include "machine/results.hpp"
#include "progress/store.hpp"
#include "support/course_fixture.hpp"
#include "support/script_platform.hpp"
#include "varbl.hpp"

namespace dk::bench {
namespace {

using Clock = std::chrono::steady_clock;

long ThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000000000L + ts.tv_nsec;
}

// The scripted machine with the clock a real front end reads for each key.
class RealClockPlatform : public test::ScriptPlatform {
 public:
  using ScriptPlatform::ScriptPlatform;
  int64_t MonotonicMs() override { return MonotonicNs() / 1000000; }
};

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * (v.size() - 1) + 0.5))];
}
double Mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? 0 : s / static_cast<double>(v.size());
}

struct Figures {
  std::vector<double> key_cpu_ns, end_wall_us;
  double first_end_us = -1;
};

constexpr const char* kLine = "THE QUICK BROWN FOX JUMPS OVER A LAZY DOG";  // 41 characters

// One text-practice drill of `lines` exercises of kLine (at most the 30 practice lines).
void RunPractice(RealClockPlatform& keys, int lines, Figures& f) {
  test::ResetSharedState();
  keys.Clear();
  keys.wait_before_stroke_ns = 30'000'000;  // one idle pass and a half, then the key
  ENGHEB = 1;
  EXECNUM = 3;
  EXECNM = std::string(20, 'T');
  for (int n = 1; n <= lines; ++n) VE[static_cast<std::size_t>(n)] = kLine;
  IRN = static_cast<Integer>(lines);
  ISR = 1;
  enum { kNone, kKey, kEnd } pending = kNone;
  long cpu0 = 0;
  Clock::time_point wall0{};
  int typed = 0;
  keys.on_wait = [&] {
    const long cpu = ThreadCpuNs();
    if (pending == kKey) f.key_cpu_ns.push_back(static_cast<double>(cpu - cpu0));
    if (pending == kEnd) {
      const double us = std::chrono::duration<double, std::micro>(Clock::now() - wall0).count();
      if (f.first_end_us < 0)
        f.first_end_us = us;
      else
        f.end_wall_us.push_back(us);
    }
    keys.events.clear();
    pending = kNone;
    if (CON().CursorCol() == 2 && CON().CursorRow() == 5 && XX > 0) {
      const bool wrong = ++typed % 8 == 0;
      const char c = kLine[NUM - XX];
      keys.Type(std::string(1, wrong ? '#' : static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c)));
      pending = !wrong && XX == 1 ? kEnd : kKey;
    } else {
      keys.Type("\r");  // the prompt, or the final wait
    }
    wall0 = Clock::now();
    cpu0 = ThreadCpuNs();
  };
  EXECPROC3();
}

// Key-location drills at level 2: three series of twenty trials, every fifth key wrong.
void RunKeyLocation(RealClockPlatform& keys, int drills, Figures& f) {
  for (int d = 0; d < drills; ++d) {
    test::ResetSharedState();
    keys.Clear();
    RandSeed = 3000u + static_cast<uint32_t>(d);
    EXECNUM = 2;
    ENGHEB = 1;
    EXECNM = "drill";
    NEWTXPAGE();
    NORCLR();
    bool pending = false;
    long cpu0 = 0;
    int typed = 0;
    keys.on_wait = [&] {
      const long cpu = ThreadCpuNs();
      if (pending) f.key_cpu_ns.push_back(static_cast<double>(cpu - cpu0));
      pending = false;
      keys.events.clear();
      if (CON().CursorCol() == 58 && CON().CursorRow() == 21) {
        const bool wrong = ++typed % 5 == 0;
        keys.Type(wrong ? std::string("\\") : std::string(LTRVEC[XX].View()));
        pending = I < 20;  // the twentieth key ends the series: its signal and its write
      } else {
        keys.Type("\r");
      }
      cpu0 = ThreadCpuNs();
    };
    EXECPROC();
  }
}

}  // namespace
}  // namespace dk::bench

int main(int argc, char** argv) {
  using namespace dk;
  using namespace dk::bench;
  namespace fs = std::filesystem;
  int exercises = 400, series = 20;
  for (int a = 1; a + 1 < argc; ++a) {
    if (std::strcmp(argv[a], "--exercises") == 0) exercises = std::max(10, std::atoi(argv[a + 1]));
    if (std::strcmp(argv[a], "--series") == 0) series = std::max(1, std::atoi(argv[a + 1]));
  }
  const fs::path db =
      fs::current_path() / ("record-bench-" + std::to_string(::getpid()) + ".sqlite");
  fs::remove(db);
  RealClockPlatform keys(CON());
  InstallPlatform(&keys);
  Figures f;
  {
    progress::SqliteResultStore store(db.string());
    InstallResultStore(&store, "terminal");
    for (int done = 0; done < exercises; done += 30) {
      RunPractice(keys, 30, f);
      RunKeyLocation(keys, std::max(1, series * 30 / exercises), f);
    }
    InstallResultStore(nullptr, {});
    if (!store.Failure().empty())
      std::fprintf(stderr, "store failure: %s\n", store.Failure().c_str());
  }
  InstallPlatform(nullptr);
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  const auto size = fs::file_size(db);
  fs::remove(db);
  std::printf(
      "keys %zu key_cpu_ns_mean %.1f key_cpu_ns_median %.1f ends %zu end_wall_us_median %.2f "
      "end_wall_us_p99 %.2f first_end_wall_us %.1f maxrss_kb %ld db_bytes %ju\n",
      f.key_cpu_ns.size(), Mean(f.key_cpu_ns), Quantile(f.key_cpu_ns, 0.5), f.end_wall_us.size(),
      Quantile(f.end_wall_us, 0.5), Quantile(f.end_wall_us, 0.99), f.first_end_us, ru.ru_maxrss,
      static_cast<uintmax_t>(size));
  return 0;
}
