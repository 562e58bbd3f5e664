/*
 * Turns an SDL key press into a window action or course bytes: the window's own keys are picked
 * out first, the rest go through the shared table.
 */
#include "window/window_keys.hpp"

#include "keymap/keymap.hpp"

namespace dk::window {

namespace hid = keymap::hid;

uint8_t ModBits(uint16_t sdl_mod) {
  uint8_t m = 0;
  // The shift, Ctrl and Alt masks each cover the left and right keys.
  if (sdl_mod & KMOD_SHIFT) m |= keymap::kShift;
  if (sdl_mod & KMOD_CAPS) m |= keymap::kCapsLock;
  if (sdl_mod & KMOD_CTRL) m |= keymap::kCtrl;
  if (sdl_mod & KMOD_ALT) m |= keymap::kAlt;
  if (sdl_mod & KMOD_NUM) m |= keymap::kNumLock;
  return m;
}

WindowKey TranslateKeyDown(SDL_Scancode scancode, uint16_t sdl_mod) {
  // SDL's scan codes are the USB HID usages the shared table is indexed by.
  const auto usage = static_cast<uint16_t>(scancode);
  const uint8_t mods = ModBits(sdl_mod);
  const bool alt = (mods & keymap::kAlt) != 0, ctrl = (mods & keymap::kCtrl) != 0;
  const bool shift = (mods & keymap::kShift) != 0;
  if (alt && !ctrl && (usage == hid::kEnter || usage == hid::kKpEnter))
    return {WindowKey::Kind::kToggleFullScreen, {}};
  // F1 to F12 have consecutive usages, so F1 + 10 is F11.
  if (usage == hid::kF1 + 10 && !alt && !ctrl && !shift)
    return {WindowKey::Kind::kToggleFullScreen, {}};
  // Letter usages run from A, so A + 2 is C; Shift is not checked, so Ctrl+Shift+C interrupts too.
  if (ctrl && !alt && (usage == hid::kA + ('c' - 'a') || usage == hid::kPause))
    return {WindowKey::Kind::kInterrupt, {}};
  keymap::PcKey key = keymap::Translate(usage, mods);
  if (key.None()) return {};
  return {WindowKey::Kind::kBytes, key.Bytes()};
}

}  // namespace dk::window
