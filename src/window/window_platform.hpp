// The real machine in a desktop window: the console drawn pixel for pixel (the
// shared raster step, 8x16 glyphs, CGA colours, PC blink) at an integer scale,
// keys from physical key positions through the shared PC keyboard table, the tone
// through the same SDL, the clock of the system.
#pragma once

#include <memory>
#include <string>

#include "console/console.hpp"
#include "machine/pumped_platform.hpp"

namespace dk::window {

// SDL's video is started by Open, the window itself made at the first key read,
// delay or tone, so a program that stops at once never flashes a window. One
// WindowPlatform at a time (its signal handling is process-wide).
class WindowPlatform : public PumpedPlatform {
 public:
  explicit WindowPlatform(Console& con);
  ~WindowPlatform() override;
  WindowPlatform(const WindowPlatform&) = delete;
  WindowPlatform& operator=(const WindowPlatform&) = delete;

  // Loads SDL and starts its video on a real screen (x11 or wayland, as the
  // environment names a display; SDL_VIDEODRIVER when set). False, with the one
  // line to print in `error`, when there is no screen to open a window on.
  bool Open(std::string& error);

  // Closes the window, stops the tone and gives SDL's video back (idempotent).
  // Called by main() before it prints a run-time error message and exits.
  void Restore();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dk::window
