// Any key strokes through the whole course, in process, from start-up on: the
// menus, the lesson pages, both drills at every level, the calibration and text
// practice, with the course's own lesson and practice files (the build's data
// folder). The run ends when the strokes run out or at 9 at a menu.
//
// The input is a series of strokes. Each starts with a control byte: with bit 2
// set, the stroke is an extended key, 0 and the next byte as its scan code;
// otherwise (control & 3) + 1 key bytes follow, typed together. A stroke arrives
// when the program waits for a key with nothing left of the one before: at a
// ReadKey, or at a WaitKey after a few drill passes (so that FUNKEY's second read,
// a KeyPressed, sees only what was typed together).
//
// Checked at every key read: the window inside the screen, the cursor inside the
// window, no I/O error pending (the course's files are all there), and no
// run-time error stop; the sanitizers of the fuzz build check the rest.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>

#include "machine/crt.hpp"
#include "machine/files.hpp"
#include "shell/menus.hpp"

namespace {

struct OutOfKeys {};

// The wait of a stroke at a WaitKey: three passes of the counted key wait and a half.
constexpr int64_t kStrokeWaitNs = 70'000'000;

void CheckConsole() {
  const dk::Console& c = dk::CON();
  if (c.WinX1() < 1 || c.WinY1() < 1 || c.WinX2() > dk::Console::kCols ||
      c.WinY2() > dk::Console::kRows || c.WinX1() > c.WinX2() || c.WinY1() > c.WinY2())
    std::abort();
  if (c.CursorCol() < c.WinX1() || c.CursorCol() > c.WinX2() || c.CursorRow() < c.WinY1() ||
      c.CursorRow() > c.WinY2())
    std::abort();
  if (c.io_result != 0) std::abort();
}

class StrokePlatform : public dk::Platform {
 public:
  void Load(const uint8_t* data, size_t size) {
    strokes_.clear();
    current_.clear();
    clock_cs_ = 0;
    for (size_t i = 0; i < size;) {
      uint8_t control = data[i++];
      std::string stroke;
      if (control & 4) {
        if (i >= size) break;
        stroke = {'\0', static_cast<char>(data[i++])};
      } else {
        for (size_t n = (control & 3) + 1; n > 0 && i < size; --n)
          stroke += static_cast<char>(data[i++]);
      }
      if (!stroke.empty()) strokes_.push_back(stroke);
    }
  }
  uint8_t ReadKey() override {
    CheckConsole();
    if (current_.empty()) Next();
    uint8_t k = static_cast<uint8_t>(current_.front());
    current_.pop_front();
    return k;
  }
  bool KeyPressed() override { return !current_.empty(); }
  int64_t WaitKey(int64_t timeout_ns) override {
    if (!current_.empty()) return 0;
    if (timeout_ns >= 0 && timeout_ns < kStrokeWaitNs) return timeout_ns;
    Next();
    return kStrokeWaitNs;
  }
  void Sound(int) override {}
  void NoSound() override {}
  void Delay(int ms) override { clock_cs_ += ms / 10; }
  int64_t MonotonicMs() override { return clock_cs_ * 10; }
  dk::TimeOfDay GetTime() override {
    clock_cs_ += 37;  // the clock moves between readings
    long cs = clock_cs_ % (24L * 360000);
    return {static_cast<uint16_t>(cs / 360000), static_cast<uint16_t>(cs / 6000 % 60),
            static_cast<uint16_t>(cs / 100 % 60), static_cast<uint16_t>(cs % 100)};
  }

 private:
  void Next() {
    if (strokes_.empty()) throw OutOfKeys{};
    current_.assign(strokes_.front().begin(), strokes_.front().end());
    strokes_.pop_front();
  }
  std::deque<std::string> strokes_;
  std::deque<char> current_;
  long clock_cs_ = 0;
};

StrokePlatform g_platform;

void SetUpOnce() {
  // The data folder of the build: this program is build/tests/fuzz/fuzz_course_keys.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  std::filesystem::path data = exe.parent_path() / ".." / ".." / "data";
  if (!std::filesystem::exists(data / "BT.DAT")) {
    std::fprintf(stderr, "fuzz_course_keys: no course data in %s (build the course_data target)\n",
                 data.c_str());
    std::exit(1);
  }
  // Found there unless the current directory holds files of the same names.
  dk::DataDirs() = {data.string()};
  dk::InstallPlatform(&g_platform);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    SetUpOnce();
    ready = true;
  }
  g_platform.Load(data, size);
  dk::CON().Reset();
  try {
    dk::RunProgram();
  } catch (const OutOfKeys&) {
  } catch (const dk::ProgramStop&) {
    std::abort();  // a run-time error with every file in place
  }
  return 0;
}
