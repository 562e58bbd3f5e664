// Keys through the window's SDL key handling: SDL scan codes and SDL modifier
// states in, the bytes the course reads (or the window's own action) out.
#include "window/window_keys.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dk::window {
namespace {

using Kind = WindowKey::Kind;

WindowKey Bytes(std::string b) { return {Kind::kBytes, std::move(b)}; }
WindowKey Ext(int scan) { return Bytes(std::string{'\0', static_cast<char>(scan)}); }
const WindowKey kNothing{};
const WindowKey kToggle{Kind::kToggleFullScreen, {}};
const WindowKey kInterrupt{Kind::kInterrupt, {}};

TEST(WindowKeys, ScanCodesWithModifiersGiveWhatAPcGives) {
  struct Case {
    SDL_Scancode sc;
    uint16_t mod;
    WindowKey want;
  } cases[] = {
      // Letters: Shift, Caps Lock, both (a small letter), either Shift key.
      {SDL_SCANCODE_A, KMOD_NONE, Bytes("a")},
      {SDL_SCANCODE_A, KMOD_LSHIFT, Bytes("A")},
      {SDL_SCANCODE_Z, KMOD_RSHIFT, Bytes("Z")},
      {SDL_SCANCODE_A, KMOD_CAPS, Bytes("A")},
      {SDL_SCANCODE_A, KMOD_CAPS | KMOD_LSHIFT, Bytes("a")},
      {SDL_SCANCODE_Q, KMOD_NUM, Bytes("q")},
      // Digits and punctuation: Caps Lock leaves them alone.
      {SDL_SCANCODE_1, KMOD_NONE, Bytes("1")},
      {SDL_SCANCODE_0, KMOD_NONE, Bytes("0")},
      {SDL_SCANCODE_1, KMOD_LSHIFT, Bytes("!")},
      {SDL_SCANCODE_2, KMOD_CAPS, Bytes("2")},
      {SDL_SCANCODE_9, KMOD_RSHIFT, Bytes("(")},
      {SDL_SCANCODE_SEMICOLON, KMOD_NONE, Bytes(";")},
      {SDL_SCANCODE_SEMICOLON, KMOD_LSHIFT, Bytes(":")},
      {SDL_SCANCODE_COMMA, KMOD_NONE, Bytes(",")},
      {SDL_SCANCODE_PERIOD, KMOD_LSHIFT, Bytes(">")},
      {SDL_SCANCODE_SLASH, KMOD_NONE, Bytes("/")},
      {SDL_SCANCODE_APOSTROPHE, KMOD_LSHIFT, Bytes("\"")},
      {SDL_SCANCODE_LEFTBRACKET, KMOD_CAPS, Bytes("[")},
      {SDL_SCANCODE_GRAVE, KMOD_NONE, Bytes("`")},
      // The page keys the course reads, the arrows, Home, End, Insert, Delete:
      // 0 and the scan code, Shift or not.
      {SDL_SCANCODE_PAGEUP, KMOD_NONE, Ext(73)},
      {SDL_SCANCODE_PAGEDOWN, KMOD_NONE, Ext(81)},
      {SDL_SCANCODE_PAGEDOWN, KMOD_LSHIFT, Ext(81)},
      {SDL_SCANCODE_HOME, KMOD_NONE, Ext(71)},
      {SDL_SCANCODE_END, KMOD_NONE, Ext(79)},
      {SDL_SCANCODE_UP, KMOD_NONE, Ext(72)},
      {SDL_SCANCODE_DOWN, KMOD_NONE, Ext(80)},
      {SDL_SCANCODE_LEFT, KMOD_NONE, Ext(75)},
      {SDL_SCANCODE_RIGHT, KMOD_NONE, Ext(77)},
      {SDL_SCANCODE_INSERT, KMOD_NONE, Ext(82)},
      {SDL_SCANCODE_DELETE, KMOD_NONE, Ext(83)},
      // Function keys (F11 is the window's own, below).
      {SDL_SCANCODE_F1, KMOD_NONE, Ext(59)},
      {SDL_SCANCODE_F10, KMOD_NONE, Ext(68)},
      {SDL_SCANCODE_F12, KMOD_NONE, Ext(134)},
      // Keypad: Num Lock on gives digits, off the navigation keys; the operators
      // and Enter always their characters.
      {SDL_SCANCODE_KP_7, KMOD_NUM, Bytes("7")},
      {SDL_SCANCODE_KP_PERIOD, KMOD_NUM, Bytes(".")},
      {SDL_SCANCODE_KP_9, KMOD_NONE, Ext(73)},
      {SDL_SCANCODE_KP_3, KMOD_NONE, Ext(81)},
      {SDL_SCANCODE_KP_8, KMOD_NONE, Ext(72)},
      {SDL_SCANCODE_KP_3, KMOD_NUM | KMOD_LSHIFT, Ext(81)},
      {SDL_SCANCODE_KP_PLUS, KMOD_NONE, Bytes("+")},
      {SDL_SCANCODE_KP_ENTER, KMOD_NONE, Bytes("\r")},
      // Esc at once, Enter, Backspace, Tab, Space.
      {SDL_SCANCODE_ESCAPE, KMOD_NONE, Bytes("\x1b")},
      {SDL_SCANCODE_RETURN, KMOD_NONE, Bytes("\r")},
      {SDL_SCANCODE_BACKSPACE, KMOD_NONE, Bytes("\b")},
      {SDL_SCANCODE_TAB, KMOD_NONE, Bytes("\t")},
      {SDL_SCANCODE_TAB, KMOD_LSHIFT, Ext(15)},
      {SDL_SCANCODE_SPACE, KMOD_NONE, Bytes(" ")},
      {SDL_SCANCODE_SPACE, KMOD_LSHIFT, Bytes(" ")},
      // Ctrl and Alt as a PC gives them.
      {SDL_SCANCODE_A, KMOD_LCTRL, Bytes("\x01")},
      {SDL_SCANCODE_X, KMOD_LALT, Ext(45)},
      {SDL_SCANCODE_A, KMOD_RALT, Ext(30)},
      // Modifier and lock keys alone, and keys a PC lacks, give nothing.
      {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, kNothing},
      {SDL_SCANCODE_CAPSLOCK, KMOD_CAPS, kNothing},
      {SDL_SCANCODE_LCTRL, KMOD_LCTRL, kNothing},
      {SDL_SCANCODE_LGUI, KMOD_NONE, kNothing},
      {SDL_SCANCODE_VOLUMEUP, KMOD_NONE, kNothing},
      {SDL_SCANCODE_UNKNOWN, KMOD_NONE, kNothing},
      // The window's own keys: Alt+Enter (either Enter) and a plain F11 toggle full
      // screen; Ctrl-C and Ctrl-Break stop the program as Ctrl-C does in the terminal.
      {SDL_SCANCODE_RETURN, KMOD_LALT, kToggle},
      {SDL_SCANCODE_KP_ENTER, KMOD_RALT, kToggle},
      {SDL_SCANCODE_F11, KMOD_NONE, kToggle},
      {SDL_SCANCODE_F11, KMOD_NUM | KMOD_CAPS, kToggle},
      {SDL_SCANCODE_F11, KMOD_LSHIFT, Ext(133)},
      {SDL_SCANCODE_F11, KMOD_LALT, Ext(139)},
      {SDL_SCANCODE_C, KMOD_LCTRL, kInterrupt},
      {SDL_SCANCODE_C, KMOD_RCTRL | KMOD_CAPS, kInterrupt},
      {SDL_SCANCODE_PAUSE, KMOD_LCTRL, kInterrupt},
      {SDL_SCANCODE_C, KMOD_NONE, Bytes("c")},
      {SDL_SCANCODE_C, KMOD_LCTRL | KMOD_LALT, kNothing},
      {SDL_SCANCODE_RETURN, KMOD_LCTRL, Bytes("\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scan code " << c.sc << ", mod 0x" << std::hex << c.mod);
    WindowKey got = TranslateKeyDown(c.sc, c.mod);
    EXPECT_EQ(static_cast<int>(got.kind), static_cast<int>(c.want.kind));
    EXPECT_EQ(got.bytes, c.want.bytes);
  }
}

// The desktop's layout is not looked at: a Hebrew layout sends the same scan codes,
// and SDL's layout-dependent key codes are not an input at all. What is looked at
// is SDL's modifier state, bit for bit.
TEST(WindowKeys, ModifierBitsFollowSdlsState) {
  EXPECT_EQ(ModBits(KMOD_NONE), 0);
  EXPECT_EQ(ModBits(KMOD_LSHIFT), ModBits(KMOD_RSHIFT));
  EXPECT_EQ(ModBits(KMOD_LCTRL), ModBits(KMOD_RCTRL));
  EXPECT_EQ(ModBits(KMOD_LALT), ModBits(KMOD_RALT));
  const uint16_t singles[] = {KMOD_SHIFT, KMOD_CAPS, KMOD_CTRL, KMOD_ALT, KMOD_NUM};
  uint8_t all = 0;
  for (uint16_t m : singles) {
    EXPECT_NE(ModBits(m), 0) << m;
    EXPECT_EQ(ModBits(m) & all, 0) << "two SDL modifiers give one bit: " << m;
    all |= ModBits(m);
  }
  // The Windows/Super key and AltGr's mode bit are not PC modifiers.
  EXPECT_EQ(ModBits(KMOD_GUI | KMOD_MODE | KMOD_SCROLL), 0);
}

}  // namespace
}  // namespace dk::window
