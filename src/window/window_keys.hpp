// A key pressed in the window, from its SDL key event (the physical key's scan code
// and the modifiers), to what the course gets: the PC key bytes of the shared
// keyboard table, or one of the window's own keys (the full-screen toggle, Ctrl-C).
// The desktop's keyboard layout plays no part: only scan codes are read.
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>
#include <string>

namespace dk::window {

struct WindowKey {
  enum class Kind : uint8_t {
    kNone,              // nothing for the course (a modifier alone, a key a PC lacks)
    kBytes,             // `bytes` go to the course's key queue
    kInterrupt,         // Ctrl-C or Ctrl-Break: the program stops as on SIGINT
    kToggleFullScreen,  // Alt+Enter or F11
  };
  Kind kind = Kind::kNone;
  std::string bytes;
  bool operator==(const WindowKey&) const = default;
};

// The shared table's modifier bits for SDL's modifier state.
uint8_t ModBits(uint16_t sdl_mod);

// What a key press (or an auto-repeat of one) gives.
WindowKey TranslateKeyDown(SDL_Scancode scancode, uint16_t sdl_mod);

}  // namespace dk::window
