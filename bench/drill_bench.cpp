// The drills' cost per judged key, in-process on the scripted test machine: the
// CPU time of the course logic from the moment a key is handed over until the
// drill waits for the next one, and the console cells that key changed, against a
// baseline measured in the same run: one full draw of the key-location drill's
// screen. Not a test: it prints figures and passes or fails nothing.
//
//   build/bench/drill_bench [--drills N]
//
// The terminal front end is not part of it: what the renderer then sends for the
// changed cells is measured by bench/menu_bench.py.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "course/helpers.hpp"
#include "drills/keylocation.hpp"
#include "drills/sequence.hpp"
#include "keyboard/model.hpp"
#include "lessons/frame.hpp"
#include "machine/crt.hpp"
#include "support/course_fixture.hpp"
#include "support/script_platform.hpp"
#include "varbl.hpp"

namespace dk::bench {
namespace {

using Cells = std::vector<Cell>;
using Places = std::set<std::pair<int, int>>;  // (column, row)

long ThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000000000L + ts.tv_nsec;
}

Cells Snapshot() {
  Cells c;
  c.reserve(Console::kCols * Console::kRows);
  for (int r = 1; r <= Console::kRows; ++r)
    for (int col = 1; col <= Console::kCols; ++col) c.push_back(CON().At(col, r));
  return c;
}

Places Changed(const Cells& before, const Cells& after) {
  Places p;
  for (std::size_t k = 0; k < before.size(); ++k)
    if (!(before[k] == after[k]))
      p.insert(
          {static_cast<int>(k % Console::kCols) + 1, static_cast<int>(k / Console::kCols) + 1});
  return p;
}

// The outline of a key's frame (LINE 1..4, MAKAS 1..10), or of the space bar.
Places Outline(int line, int makas) {
  Places p;
  if (line == 5) {
    for (int x = 13; x <= 57; ++x) p.insert({x, 17}), p.insert({x, 18});
    return p;
  }
  const int x1 = 5 * makas + 2 * line - 3, y1 = 4 + 3 * line;
  for (int x = x1; x <= x1 + 4; ++x) p.insert({x, y1}), p.insert({x, y1 - 2});
  p.insert({x1, y1 - 1});
  p.insert({x1 + 4, y1 - 1});
  return p;
}

struct Stats {
  std::vector<double> us;       // CPU per key, microseconds
  std::vector<int> changed;     // cells changed per key
  std::vector<int> dirty_rows;  // rows the console marked for the renderer
  long outside = 0;             // changed cells outside those the key must change
  bool checked = false;         // whether `outside` was counted
  void AddTime(long ns) { us.push_back(ns / 1000.0); }
};

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * (v.size() - 1) + 0.5))];
}
double Mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? 0 : s / v.size();
}

void PrintTime(const char* name, const Stats& s, double baseline_us) {
  if (s.us.empty()) return;
  std::printf("  %-34s %7zu %9.2f %9.2f %9.2f %9.2f %8.3f\n", name, s.us.size(),
              Quantile(s.us, 0.5), Mean(s.us), Quantile(s.us, 0.99), Quantile(s.us, 1.0),
              Mean(s.us) / baseline_us);
}

void PrintCells(const char* name, const Stats& s) {
  if (s.changed.empty()) return;
  auto [lo, hi] = std::minmax_element(s.changed.begin(), s.changed.end());
  double mean = 0, rows = 0;
  for (int c : s.changed) mean += c;
  for (int r : s.dirty_rows) rows += r;
  const std::string outside = s.checked ? std::to_string(s.outside) : "-";
  std::printf("  %-34s %7zu %6d %7.1f %6d %10s %11.2f\n", name, s.changed.size(), *lo,
              mean / s.changed.size(), *hi, outside.c_str(), rows / s.dirty_rows.size());
}

int Popcount(uint32_t v) { return __builtin_popcount(v); }

// ------------------------------------------------------------ key-location drill

struct KeyDrillRun {
  Stats right, wrong, series_end, full_draw;
};

// Runs `drills` key-location drills at `level`; with `count_cells` it compares the
// console before and after every key instead of timing.
void RunKeyDrills(test::ScriptPlatform& keys, int level, int drills, bool count_cells,
                  KeyDrillRun& out) {
  for (int d = 0; d < drills; ++d) {
    test::ResetSharedState();
    keys.Clear();
    RandSeed = 1000u + static_cast<uint32_t>(d);
    EXECNUM = static_cast<Integer>(level);
    SIDE = d % 2 ? "L" : "R";
    EXECLINE = static_cast<Integer>(1 + d % 4);
    RNDNUM = 6;
    ENGHEB = static_cast<Integer>(1 + d % 2);
    EXECNM = "drill";
    NEWTXPAGE();
    NORCLR();
    int waits = 0;
    Stats* pending = nullptr;  // what the key typed at the last wait was
    Cells before;
    Places must;
    int old_line = 0, old_makas = 0;
    long t_start = ThreadCpuNs();
    keys.on_wait = [&] {
      const long now = ThreadCpuNs();
      if (waits == 0) {
        if (!count_cells) out.full_draw.AddTime(now - t_start);
      } else if (pending != nullptr) {
        if (count_cells) {
          Cells after = Snapshot();
          Places ch = Changed(before, after);
          pending->changed.push_back(static_cast<int>(ch.size()));
          pending->dirty_rows.push_back(Popcount(CON().TakeDirtyRows()));
          if (pending != &out.series_end) {
            // The old target back to yellow, the new one highlighted, the trial
            // number; at levels 2 and 3 the legend in the box.
            must = {{3, 3}, {4, 3}, {5, 3}, {52, 21}};
            if (level == 1) {
              for (auto p : Outline(old_line, old_makas)) must.insert(p);
              for (auto p : Outline(LINE, MAKAS)) must.insert(p);
            }
            for (auto p : ch) pending->outside += must.count(p) == 0;
            pending->checked = true;
          }
        } else {
          pending->AddTime(now - t_start);
        }
      }
      ++waits;
      keys.events.clear();
      const bool at_trial = CON().CursorCol() == 58 && CON().CursorRow() == 21;
      if (!at_trial) {  // the prompt between series
        keys.Type("\r");
        pending = nullptr;
      } else {
        const int index = EXECNUM == 1 ? (LINE - 1) * 10 + MAKAS : XX;
        const bool right = (waits % 2) == 0;
        const char wrong_key = LTRVEC[index].At(1) == '1' ? '2' : '1';
        keys.Type(right ? std::string(LTRVEC[index].View()) : std::string(1, wrong_key));
        pending = I == 20 ? &out.series_end : right ? &out.right : &out.wrong;
        old_line = LINE, old_makas = MAKAS;
      }
      if (count_cells) {
        before = Snapshot();
        CON().TakeDirtyRows();
      }
      t_start = ThreadCpuNs();
    };
    try {
      EXECPROC();
    } catch (const test::KeysExhausted&) {
    }
  }
}

// ------------------------------------------------------------ sequence drill

struct SequenceRun {
  Stats right, wrong, exercise_end;
};

void RunSequenceDrills(test::ScriptPlatform& keys, int drills, bool count_cells, SequenceRun& out) {
  for (int d = 0; d < drills; ++d) {
    test::ResetSharedState();
    keys.Clear();
    keys.wait_before_stroke_ns = 30'000'000;  // one idle pass and a half, then the key
    RandSeed = 2000u + static_cast<uint32_t>(d);
    EXECNUM = static_cast<Integer>(1 + d % 2);
    SIDE = d % 2 ? "L" : "R";
    EXECLINE = static_cast<Integer>(1 + d % 4);
    RNDNUM = EXECNUM == 1 ? 6 : 44;
    ENGHEB = 1;
    IRN = 8;
    EXECNM = "drill";
    NORCLR();
    Stats* pending = nullptr;
    Cells before;
    Places must;
    int keys_typed = 0;
    long t_start = ThreadCpuNs();
    keys.on_wait = [&] {
      const long now = ThreadCpuNs();
      if (pending != nullptr) {
        if (count_cells) {
          Places ch = Changed(before, Snapshot());
          pending->changed.push_back(static_cast<int>(ch.size()));
          pending->dirty_rows.push_back(Popcount(CON().TakeDirtyRows()));
          if (pending != &out.exercise_end) {
            for (auto p : ch) pending->outside += must.count(p) == 0;
            pending->checked = true;
          }
        } else {
          pending->AddTime(now - t_start);
        }
      }
      keys.events.clear();
      const bool at_key_wait = CON().CursorCol() == 2 && CON().CursorRow() == 5;
      if (!at_key_wait) {  // the prompt after an exercise, or the final wait
        keys.Type("\r");
        pending = nullptr;
      } else {
        // Every character gets a wrong key first, then the right one, so no
        // character is given up.
        const bool right = (keys_typed++ % 2) == 1;
        const uint8_t shown = CON().At(PTR, LINE + 1).ch;
        keys.Type(right ? std::string(1, static_cast<char>(shown)) : std::string(1, '!'));
        pending = right && XX == 1 ? &out.exercise_end : right ? &out.right : &out.wrong;
        // The pointer leaves its cell, the done mark covers the character, the
        // pointer stands one column on.
        must = {{PTR, LINE + 1}, {PTR, LINE + 2}, {PTR + 1, LINE + 2}};
      }
      if (count_cells) {
        before = Snapshot();
        CON().TakeDirtyRows();
      }
      t_start = ThreadCpuNs();
    };
    try {
      EXECPROC3();
    } catch (const test::KeysExhausted&) {
    }
  }
}

}  // namespace
}  // namespace dk::bench

int main(int argc, char** argv) {
  using namespace dk;
  using namespace dk::bench;
  int drills = 40;
  for (int a = 1; a + 1 < argc; ++a)
    if (std::strcmp(argv[a], "--drills") == 0) drills = std::max(1, std::atoi(argv[a + 1]));

  test::ScriptPlatform keys(CON());
  InstallPlatform(&keys);

  KeyDrillRun levels[3], level_cells[3];
  for (int level = 1; level <= 3; ++level) {
    RunKeyDrills(keys, level, drills / 4 + 1, false, levels[level - 1]);  // warm-up
    levels[level - 1] = KeyDrillRun{};
    RunKeyDrills(keys, level, drills, false, levels[level - 1]);
    RunKeyDrills(keys, level, drills, true, level_cells[level - 1]);
  }
  SequenceRun seq, seq_cells;
  RunSequenceDrills(keys, drills / 4 + 1, false, seq);
  seq = SequenceRun{};
  RunSequenceDrills(keys, drills, false, seq);
  RunSequenceDrills(keys, drills, true, seq_cells);
  InstallPlatform(nullptr);

  std::vector<double> all_full;
  for (auto& l : levels)
    all_full.insert(all_full.end(), l.full_draw.us.begin(), l.full_draw.us.end());
  const double baseline = Mean(all_full);

  std::printf("Drill keys, in-process on the scripted machine (%d drills per row)\n\n", drills);
  std::printf("Baseline: one full draw of the key-location drill screen with its first target\n");
  std::printf("  %-34s %7s %9s %9s %9s %9s\n", "", "n", "median", "mean", "p99", "max");
  std::printf("  %-34s %7zu %9.2f %9.2f %9.2f %9.2f  us CPU\n\n", "full draw", all_full.size(),
              Quantile(all_full, 0.5), baseline, Quantile(all_full, 0.99), Quantile(all_full, 1.0));

  std::printf("CPU per judged key, microseconds (ratio = mean / baseline mean)\n");
  std::printf("  %-34s %7s %9s %9s %9s %9s %8s\n", "", "n", "median", "mean", "p99", "max",
              "ratio");
  const char* names[3][3] = {
      {"key location 1: right key", "key location 1: wrong key", "key location 1: 20th key"},
      {"key location 2: right key", "key location 2: wrong key", "key location 2: 20th key"},
      {"key location 3: right key", "key location 3: wrong key", "key location 3: 20th key"}};
  double worst = 0;
  for (int l = 0; l < 3; ++l) {
    PrintTime(names[l][0], levels[l].right, baseline);
    PrintTime(names[l][1], levels[l].wrong, baseline);
    PrintTime(names[l][2], levels[l].series_end, baseline);
    for (const Stats* s : {&levels[l].right, &levels[l].wrong, &levels[l].series_end})
      worst = std::max(worst, Quantile(s->us, 1.0));
  }
  PrintTime("sequence: right key", seq.right, baseline);
  PrintTime("sequence: wrong key", seq.wrong, baseline);
  PrintTime("sequence: last key of an exercise", seq.exercise_end, baseline);
  std::printf("  slowest judged key of the key-location drill: %.2f us CPU (%s 1 ms)\n\n", worst,
              worst < 1000.0 ? "under" : "NOT under");

  std::printf(
      "Console cells changed per judged key (outside = cells changed that the key need not "
      "change;\n"
      "not counted for the key that ends a series or an exercise, which writes its results)\n");
  std::printf("  %-34s %7s %6s %7s %6s %10s %11s\n", "", "n", "min", "mean", "max", "outside",
              "dirty rows");
  for (int l = 0; l < 3; ++l) {
    PrintCells(names[l][0], level_cells[l].right);
    PrintCells(names[l][1], level_cells[l].wrong);
    PrintCells(names[l][2], level_cells[l].series_end);
  }
  PrintCells("sequence: right key", seq_cells.right);
  PrintCells("sequence: wrong key", seq_cells.wrong);
  PrintCells("sequence: last key of an exercise", seq_cells.exercise_end);
  return 0;
}
