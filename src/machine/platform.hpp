// What the course needs from the machine besides the console: keys, tone, time.
// One implementation drives the real terminal, another is scripted by the tests.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace dk {

struct TimeOfDay {
  uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;
  // Waits for a key; extended keys give 0 and then their scan code. Shows the
  // console on the screen before it waits.
  virtual uint8_t ReadKey() = 0;
  // True when a key byte is waiting; consumes nothing and answers at once.
  virtual bool KeyPressed() = 0;
  // Waits until a key byte is waiting or timeout_ns nanoseconds have gone by
  // (negative: no limit), without consuming the key, and returns the monotonic
  // nanoseconds the wait lasted (0 at once when a key is already waiting). Shows
  // the console first and keeps it shown while it waits (blinking goes on): the
  // one blocking wait that a loop counting idle passes is made of.
  virtual int64_t WaitKey(int64_t timeout_ns) = 0;
  // A continuous tone of hz hertz until NoSound (hz > 18).
  virtual void Sound(int hz) = 0;
  virtual void NoSound() = 0;
  // Waits ms milliseconds; shows the console first.
  virtual void Delay(int ms) = 0;
  virtual TimeOfDay GetTime() = 0;
  // Milliseconds on a monotonic clock of any origin: the time between two judged
  // keys, which a change of the time of day does not touch.
  virtual int64_t MonotonicMs() = 0;
  // Byte 7 written to the console.
  virtual void Bell() {}
};

// Ends the program: a run-time error, Ctrl-C, or a signal. main() catches it,
// restores the terminal, prints the message and exits with the code.
struct ProgramStop {
  int exit_code = 0;
  std::string message;
  int signal = 0;  // re-raised after the terminal is restored, when not 0
};

// The run-time error stop for a pending I/O error.
[[noreturn]] void RunTimeError(int code);

}  // namespace dk
