// The raster step's cost for a typed key against a full raster of the screen,
// measured in the same run (CPU time of this thread, median of rounds). Not a
// test: it prints figures and passes or fails nothing.
//
//   build/bench/raster_bench [--rounds N]
//
// A typed key changes a cell or two: the update re-rasters those and converts
// their rectangle to ARGB8888 for the window's texture. The baseline is the full
// redraw: every cell re-rastered and the whole 640x400 image converted.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "raster/raster.hpp"

namespace {

using dk::raster::Damage;
using dk::raster::Raster;

long ThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000000000L + ts.tv_nsec;
}

// The median over `rounds` of the CPU time of one call of `op`, each round timing
// `reps` calls.
double MedianNs(int rounds, int reps, const std::function<void()>& op) {
  std::vector<double> t;
  for (int r = 0; r < rounds; ++r) {
    const long t0 = ThreadCpuNs();
    for (int k = 0; k < reps; ++k) op();
    t.push_back(static_cast<double>(ThreadCpuNs() - t0) / reps);
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// A busy screen: every byte in every colour, a blinking word.
dk::Console Busy() {
  dk::Console c;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      c.MutableAt(col, row) = {static_cast<uint8_t>(row * 80 + col),
                               static_cast<uint8_t>((col + row) & 0x7F)};
  for (int col = 30; col <= 40; ++col) c.MutableAt(col, 12).attr |= 0x80;
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 31;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::atoi(argv[++i]);

  dk::Console con = Busy();
  // The busy screen with every byte changed: updates that alternate between the
  // two re-raster every cell.
  dk::Console changed = con;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) ++changed.MutableAt(col, row).ch;
  int whole = 0;
  auto next_whole = [&]() -> const dk::Console& { return (whole++ & 1) ? con : changed; };
  Raster raster;
  std::vector<uint32_t> texture(dk::raster::kWidth * dk::raster::kHeight);
  const int pitch = dk::raster::kWidth * 4;
  auto upload = [&](const Damage& d) {
    uint32_t* dst = texture.data() + d.rect.y * dk::raster::kWidth + d.rect.x;
    dk::raster::ToArgb8888(raster.Indices(), d.rect, dst, pitch);
  };
  raster.Update(con, true, {});
  volatile long sink = 0;

  // Baseline: the whole screen re-rastered and converted.
  const double full = MedianNs(rounds, 50, [&] {
    Damage d = raster.Update(next_whole(), true, {});
    upload(d);
    sink = sink + d.cells;
  });
  const double full_raster =
      MedianNs(rounds, 50, [&] { sink = sink + raster.Update(next_whole(), true, {}).cells; });
  raster.Update(con, true, {});
  // A typed key: one cell's byte changes (and is changed back on the next call).
  int flip = 0;
  const double one_cell = MedianNs(rounds, 5000, [&] {
    con.MutableAt(41, 13).ch = static_cast<uint8_t>('a' + (flip++ & 1));
    Damage d = raster.Update(con, true, {});
    upload(d);
    sink = sink + d.cells;
  });
  const double one_cell_raster = MedianNs(rounds, 5000, [&] {
    con.MutableAt(41, 13).ch = static_cast<uint8_t>('a' + (flip++ & 1));
    sink = sink + raster.Update(con, true, {}).cells;
  });
  // The typed key of a drill with the cursor: the character, then the cursor one
  // cell on (three cells re-rastered).
  int col = 10;
  const double key_with_cursor = MedianNs(rounds, 5000, [&] {
    con.MutableAt(col, 20).ch = 'x';
    col = col == 70 ? 10 : col + 1;
    con.GotoXY(col, 20);
    Damage d = raster.Update(con, true, {true, true});
    upload(d);
    sink = sink + d.cells;
  });
  // Nothing changed: the scan alone.
  const double nothing = MedianNs(rounds, 5000, [&] {
    Damage d = raster.Update(con, true, {true, true});
    sink = sink + d.cells;
  });
  // A blink phase: the 11 blinking cells.
  bool phase = false;
  const double blink = MedianNs(rounds, 5000, [&] {
    phase = !phase;
    Damage d = raster.Update(con, phase, {true, true});
    upload(d);
    sink = sink + d.cells;
  });

  std::printf("raster step, CPU per call (median of %d rounds)\n", rounds);
  std::printf("  baseline: full re-raster + ARGB of 640x400   %9.2f us\n", full / 1e3);
  std::printf("            full re-raster alone               %9.2f us\n", full_raster / 1e3);
  std::printf("  one changed cell + ARGB of its rectangle     %9.2f us  ratio %.4f (1:%.0f)\n",
              one_cell / 1e3, one_cell / full, full / one_cell);
  std::printf("  one changed cell, raster alone               %9.2f us  ratio %.4f (1:%.0f)\n",
              one_cell_raster / 1e3, one_cell_raster / full_raster, full_raster / one_cell_raster);
  std::printf("  typed key with the cursor moving (3 cells)   %9.2f us  ratio %.4f\n",
              key_with_cursor / 1e3, key_with_cursor / full);
  std::printf("  nothing changed (the scan of 2000 cells)     %9.2f us  ratio %.4f\n",
              nothing / 1e3, nothing / full);
  std::printf("  blink phase, 11 blinking cells + ARGB        %9.2f us  ratio %.4f\n", blink / 1e3,
              blink / full);
  return sink == 42 ? 1 : 0;
}
