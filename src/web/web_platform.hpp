// The browser as the machine: the console drawn into the page's canvas through the
// shared raster step, keys from the page's key events through the shared PC key
// table, the tone through Web Audio, the clock of the browser. Every wait (a key, a
// delay, the counted key wait's pass) is one suspension of the program into the browser
// (Asyncify), resumed by a key event or a timer; nothing runs in between.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "machine/key_buffer.hpp"
#include "machine/platform.hpp"
#include "raster/raster.hpp"

namespace dk::web {

// Half a blink period: blinking cells and the cursor are shown, then hidden, this
// long each (the PC's colour card changed phase every 16 frames at 60 Hz).
inline constexpr int kBlinkHalfPeriodMs = 267;

class WebPlatform : public Platform {
 public:
  explicit WebPlatform(Console& con);

  uint8_t ReadKey() override;
  bool KeyPressed() override;
  int64_t WaitKey(int64_t timeout_ns) override;
  void Sound(int hz) override;
  void NoSound() override;
  void Delay(int ms) override;
  TimeOfDay GetTime() override;
  int64_t MonotonicMs() override;
  void Bell() override;

  // Puts the bytes of one key press into the PC's key buffer (a key that does not
  // fit is dropped with its beep) and ends a wait for a key.
  void PushKey(std::string_view bytes);
  // True when a key byte is waiting.
  bool HasKey() const { return !keys_.Empty(); }
  void DropKeys() { keys_.Clear(); }
  // Draws what changed on the console since the last frame into the canvas.
  void Present(bool cursor_shown);

 private:
  // Shows the console and suspends until the page clock reaches deadline_ms (none
  // when negative) or, with wake_on_key, a key is queued; wakes otherwise only for
  // the blink phases of what is on the screen and the end of a key buffer beep.
  void Wait(double deadline_ms, bool wake_on_key, bool cursor_shown);
  bool ScreenBlinks() const;
  // Sounds what the course asks for, or the key buffer's beep over it.
  void UpdateTone(double now_ms);

  Console& con_;
  raster::Raster raster_;
  KeyBuffer keys_;
  int course_hz_ = 0, sounding_hz_ = 0;
  std::vector<uint8_t> rgba_;
};

// The installed browser platform (for the page's key events); null when none.
WebPlatform* CurrentWebPlatform();

}  // namespace dk::web
