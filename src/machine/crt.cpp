// PC-named console and platform operations over the global console and platform.
#include "machine/crt.hpp"

#include <algorithm>

namespace dk {

namespace {
Console g_console;
// Not owned: whoever installs the platform must keep it alive while it is installed.
Platform* g_platform = nullptr;
}  // namespace

Console& CON() { return g_console; }

Platform& PLATFORM() {
  if (g_platform == nullptr) throw std::logic_error("no platform installed");
  return *g_platform;
}

void InstallPlatform(Platform* p) {
  g_platform = p;
  // The handler looks the platform up when the bell rings, so a later install takes effect; with
  // none installed the bell is silent, where PLATFORM() would throw.
  g_console.on_bell = [] {
    if (g_platform != nullptr) g_platform->Bell();
  };
}

[[noreturn]] void RunTimeError(int code) {
  throw ProgramStop{code, "Runtime error " + std::to_string(code), 0};
}

void Window(int x1, int y1, int x2, int y2) { g_console.Window(x1, y1, x2, y2); }
void ClrScr() { g_console.ClrScr(); }
void GotoXY(int x, int y) { g_console.GotoXY(x, y); }
int WhereX() { return g_console.WhereX(); }
int WhereY() { return g_console.WhereY(); }
void TextColor(int c) { g_console.TextColor(c); }
void TextBackground(int c) { g_console.TextBackground(c); }
void Write(std::string_view text) { g_console.Write(text); }
void Write(char ch) { g_console.Write(ch); }
void WriteAt(int x, int y, std::string_view text) {
  g_console.GotoXY(x, y);
  g_console.Write(text);
}
void WriteAt(int x, int y, char ch) {
  g_console.GotoXY(x, y);
  g_console.Write(ch);
}
void WriteInt(long v, int width) { g_console.WriteInt(v, width); }
void WriteReal(double v, int width, int decimals) { g_console.WriteReal(v, width, decimals); }
std::string StrInt(long v, int width) { return Console::FormatInt(v, width); }
std::string StrReal(double v, int width, int decimals) {
  return Console::FormatReal(v, width, decimals);
}

int IOResult() { return g_console.IOError(); }
void SetIOError(int code) { g_console.SetIOError(code); }
void CheckIO() {
  if (g_console.IOError() != 0) RunTimeError(g_console.IOError());
}

uint8_t ReadKey() { return PLATFORM().ReadKey(); }
bool KeyPressed() { return PLATFORM().KeyPressed(); }

int64_t CountedKeyWait(int64_t passes_per_minute) {
  // The waits add up until a key is there (a platform may end a wait early).
  int64_t waited_ns = 0;
  do {
    // A negative wait counts as zero and cannot shorten the total.
    waited_ns += std::max<int64_t>(PLATFORM().WaitKey(-1), 0);
  } while (!PLATFORM().KeyPressed());
  // Whole passes, exactly: whole minutes and the rest apart, so that no product
  // leaves 64 bits however long the wait.
  constexpr int64_t kNsPerMinute = 60'000'000'000;
  // At 3000 passes a minute, 90 seconds are one whole minute, 3000, plus 30 seconds, 1500: 4500
  // passes.
  return waited_ns / kNsPerMinute * passes_per_minute +
         waited_ns % kNsPerMinute * passes_per_minute / kNsPerMinute;
}

void Sound(int hz) {
  // At 18 or below nothing is called, so a tone already sounding is not stopped; that takes
  // NoSound().
  if (hz > 18) PLATFORM().Sound(hz);
}
void NoSound() { PLATFORM().NoSound(); }
void Delay(int ms) {
  if (ms > 0) PLATFORM().Delay(ms);
}
void GetTime(uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& hundredths) {
  TimeOfDay t = PLATFORM().GetTime();
  hour = t.hour;
  minute = t.minute;
  second = t.second;
  hundredths = t.hundredths;
}

uint32_t RandSeed = 0;

void Randomize() {
  TimeOfDay t = PLATFORM().GetTime();
  // Hundredths of a second since midnight, at most 8639999, so 32 bits hold them. The exclusive or
  // keeps different times on different seeds.
  RandSeed =
      ((static_cast<uint32_t>(t.hour) * 60 + t.minute) * 60 + t.second) * 100u + t.hundredths;
  RandSeed ^= 0x9E3779B9u;
}

int Random(int n) {
  // Returns before the step, so a non-positive n leaves the sequence where it was.
  if (n <= 0) return 0;
  RandSeed = RandSeed * 134775813u + 1u;
  // Scales the whole seed to the range by taking the high half of a 64-bit product: a seed of
  // 0x80000000 and an n of 6 give 3. The step above relies on unsigned arithmetic wrapping at 32
  // bits.
  return static_cast<int>((static_cast<uint64_t>(RandSeed) * static_cast<uint32_t>(n)) >> 32);
}

}  // namespace dk
