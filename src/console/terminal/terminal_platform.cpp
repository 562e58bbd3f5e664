// PLACEHOLDER: replaced by the ncursesw front end.
#include "console/terminal/terminal_platform.hpp"

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace dk::term {

// Serves keys as single undecoded bytes from standard input and delays by sleeping the calling
// thread; sound, bell and restore calls do nothing.
struct TerminalPlatform::Impl {};

TerminalPlatform::TerminalPlatform(Console&) : impl_(std::make_unique<Impl>()) {}
TerminalPlatform::~TerminalPlatform() = default;
uint8_t TerminalPlatform::ReadKey() {
  unsigned char c = 0;
  // Blocks until a byte arrives. End of input and a failed read both throw, as there is no key to
  // return.
  if (::read(0, &c, 1) != 1) throw ProgramStop{1, "end of input", 0};
  return c;
}
bool TerminalPlatform::KeyPressed() { return false; }
void TerminalPlatform::Sound(int) {}
void TerminalPlatform::NoSound() {}
void TerminalPlatform::Delay(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
TimeOfDay TerminalPlatform::GetTime() { return {}; }
void TerminalPlatform::Bell() {}
void TerminalPlatform::Restore() {}

}  // namespace dk::term
