// The console, keyboard, tone, clock and random operations under their PC names,
// working on the one console and the installed platform. Everything the course
// draws or reads goes through here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "machine/platform.hpp"

namespace dk {

// The screen of the course.
Console& CON();
// The machine: set once by main() or by a test.
Platform& PLATFORM();
void InstallPlatform(Platform* p);

// Console.
void Window(int x1, int y1, int x2, int y2);
void ClrScr();
void GotoXY(int x, int y);
int WhereX();
int WhereY();
void TextColor(int c);
void TextBackground(int c);
void Write(std::string_view text);
void Write(char ch);
// GotoXY(x, y), then Write.
void WriteAt(int x, int y, std::string_view text);
void WriteAt(int x, int y, char ch);
void WriteInt(long v, int width = 0);
void WriteReal(double v, int width, int decimals = -1);
// Str(v : w, s) and Str(v : w : d, s); the texts Write produces.
std::string StrInt(long v, int width = 0);
std::string StrReal(double v, int width, int decimals = -1);

// Pending I/O error. IOResult reads it; CheckIO stops the program when one is
// pending (the test the menu code makes after its writes and file operations).
int IOResult();
void SetIOError(int code);
void CheckIO();

// Keyboard.
uint8_t ReadKey();
bool KeyPressed();
// Waits for a key without taking it and returns the idle passes that a loop of
// passes_per_minute passes a minute, polling until a key is waiting, would have
// counted meanwhile: the whole passes in the monotonic time the wait lasted (a key
// ends the pass in progress, which is not counted; none when a key is already
// waiting). One blocking wait instead of a wake-up per pass.
int64_t CountedKeyWait(int64_t passes_per_minute);
// The pass of the sequence drill's counted key wait: 20 ms. The calibration's
// counting loop makes 140/60 as many passes in the same time.
inline constexpr int64_t kKeyWaitPassesPerMinute = 3000;
inline constexpr int64_t kCountingPassesPerMinute = kKeyWaitPassesPerMinute * 140 / 60;
static_assert(kCountingPassesPerMinute * 60 == kKeyWaitPassesPerMinute * 140);

// Tone and time.
void Sound(int hz);
void NoSound();
void Delay(int ms);
void GetTime(uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& hundredths);

// UpCase: a to z in upper case, every other byte as it is.
constexpr uint8_t UpCase(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

// Random numbers: a 32-bit linear congruential generator.
extern uint32_t RandSeed;
void Randomize();
// 0 <= result < n; 0 when n <= 0.
int Random(int n);

}  // namespace dk
