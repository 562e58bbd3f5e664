// The browser as the machine: the console drawn into the page's canvas through the
// shared raster step, keys from the page's key events through the shared PC key
// table, the tone through Web Audio. The platform operations, the key buffer and
// the tone's choice are the shared pump's (machine/pumped_platform.hpp); its wait
// (a key, a delay, the counted key wait's pass) is one suspension of the program
// into the browser (Asyncify), resumed by a key event or a timer; nothing runs in
// between.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "machine/pumped_platform.hpp"
#include "raster/raster.hpp"

namespace dk::web {

class WebPlatform : public PumpedPlatform, private EventPump {
 public:
  explicit WebPlatform(Console& con);

  TimeOfDay GetTime() override;
  void Bell() override;

  // Puts the bytes of one key press into the PC's key buffer (a key that does not
  // fit is dropped with its beep) and ends a wait for a key.
  void PushKey(std::string_view bytes);
  // True when a key byte is waiting.
  bool HasKey() const { return !keys.Empty(); }
  void DropKeys() { keys.Clear(); }
  // Draws what changed on the console since the last frame into the canvas.
  void Present(bool cursor_shown);

 private:
  // The shared pump's steps. Every wait draws the screen itself, with the cursor
  // shown while a key is awaited (not in a delay), so Render draws nothing, and
  // there is no stop to check (the page ends with its tab).
  void Start() override {}
  void CheckStop() override {}
  void Render() override {}
  // Shows the console and suspends until `until_ns` (none when negative) or, with
  // `until_key`, a key is queued; wakes otherwise only for the blink phases of
  // what is on the screen and the end of a key buffer beep. Keys come only while
  // the program is suspended, so a wait that has already ended takes none.
  void Pump(int64_t until_ns, bool until_key) override;
  void DeviceTone(int hz) override;
  bool ScreenBlinks() const;
  // Shows or takes away the red sign around the canvas as the course's tone asks;
  // done when the program next waits, so the error tone's stop and start again
  // between its two halves is one sign.
  void ShowErrorSign();

  Console& con_;
  raster::Raster raster_;
  bool sign_shown_ = false;  // the red sign of a wrong key's tone
  std::vector<uint8_t> rgba_;
};

// The installed browser platform (for the page's key events); null when none.
WebPlatform* CurrentWebPlatform();

}  // namespace dk::web
