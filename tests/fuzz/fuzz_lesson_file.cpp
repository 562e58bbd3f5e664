// Any bytes as BT.DAT: every page's records are read and drawn. The reader must
// never read past a record, never crash, and never write outside the screen.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lessons/textfile.hpp"
#include "machine/crt.hpp"
#include "machine/files.hpp"
#include "varbl.hpp"

namespace {

class NullPlatform : public dk::Platform {
 public:
  uint8_t ReadKey() override { std::abort(); }
  bool KeyPressed() override { return false; }
  int64_t WaitKey(int64_t) override { std::abort(); }
  void Sound(int) override {}
  void NoSound() override {}
  void Delay(int) override {}
  dk::TimeOfDay GetTime() override { return {}; }
  int64_t MonotonicMs() override { return 0; }
};

NullPlatform g_platform;
std::string g_path;

// The record runs the text pages read, with the colours they set first.
struct Run {
  int first, last, colour;
};
constexpr Run kRuns[] = {{1, 9, -1},    {10, 10, -1},   {11, 11, 4},  {12, 17, 14}, {18, 18, 4},
                         {19, 23, 14},  {24, 24, 4},    {25, 34, 14}, {35, 39, -1}, {40, 52, -1},
                         {53, 70, -1},  {71, 75, -1},   {76, 83, -1}, {84, 90, -1}, {91, 97, -1},
                         {98, 106, -1}, {107, 109, -1}, {0, 200, -1}, {5, 3, -1}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_path.empty()) {
    g_path = "/tmp/dk-fuzz-bt-" + std::to_string(::getpid()) + ".dat";
    dk::InstallPlatform(&g_platform);
  }
  if (std::FILE* f = std::fopen(g_path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  dk::CON().Reset();
  dk::Assign(dk::TXTFILE5, g_path, dk::TXT5::kSize);
  dk::Reset(dk::TXTFILE5);
  for (const Run& r : kRuns) {
    dk::J = static_cast<dk::Integer>(r.first);
    dk::K = static_cast<dk::Integer>(r.last);
    if (r.colour >= 0) dk::TC = static_cast<dk::Integer>(r.colour);
    dk::READTXDATA();
    if (dk::TXTREC5.TX.Length() > 72) std::abort();
    if (dk::CON().CursorCol() < 1 || dk::CON().CursorCol() > 80 || dk::CON().CursorRow() < 1 ||
        dk::CON().CursorRow() > 25)
      std::abort();
  }
  dk::Close(dk::TXTFILE5);
  return 0;
}
