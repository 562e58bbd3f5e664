// The PC keyboard of the window and the browser: a physical key, named by its USB
// HID usage (the numbers SDL_Scancode uses, and that every browser
// KeyboardEvent.code names), with the modifiers held, turned into what a PC with a
// US keyboard gives the program: a character, or 0 and a scan code. The desktop's
// own keyboard layout plays no part. Pure: no SDL, no browser.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dk::keymap {

// USB HID usages (keyboard page) of the keys the table knows.
namespace hid {
inline constexpr uint16_t kA = 4;  // kA..kZ are 4..29
inline constexpr uint16_t kZ = 29;
inline constexpr uint16_t k1 = 30;  // k1..k9 are 30..38
inline constexpr uint16_t k0 = 39;
inline constexpr uint16_t kEnter = 40, kEscape = 41, kBackspace = 42, kTab = 43, kSpace = 44;
inline constexpr uint16_t kMinus = 45, kEquals = 46, kLeftBracket = 47, kRightBracket = 48;
inline constexpr uint16_t kBackslash = 49, kNonUsHash = 50, kSemicolon = 51, kApostrophe = 52;
inline constexpr uint16_t kGrave = 53, kComma = 54, kPeriod = 55, kSlash = 56;
inline constexpr uint16_t kCapsLock = 57;
inline constexpr uint16_t kF1 = 58;  // kF1..kF12 are 58..69
inline constexpr uint16_t kF12 = 69;
inline constexpr uint16_t kPrintScreen = 70, kScrollLock = 71, kPause = 72;
inline constexpr uint16_t kInsert = 73, kHome = 74, kPageUp = 75, kDelete = 76, kEnd = 77;
inline constexpr uint16_t kPageDown = 78, kRight = 79, kLeft = 80, kDown = 81, kUp = 82;
inline constexpr uint16_t kNumLock = 83;
inline constexpr uint16_t kKpDivide = 84, kKpMultiply = 85, kKpMinus = 86, kKpPlus = 87;
inline constexpr uint16_t kKpEnter = 88;
inline constexpr uint16_t kKp1 = 89;  // kKp1..kKp9 are 89..97
inline constexpr uint16_t kKp0 = 98, kKpPeriod = 99;
inline constexpr uint16_t kNonUsBackslash = 100, kApplication = 101, kKpEquals = 103;
inline constexpr uint16_t kLeftCtrl = 224, kLeftShift = 225, kLeftAlt = 226, kLeftGui = 227;
inline constexpr uint16_t kRightCtrl = 228, kRightShift = 229, kRightAlt = 230, kRightGui = 231;
}  // namespace hid

// Modifier bits: the keys held and the locks that are on.
enum Mod : uint8_t {
  kShift = 1,
  kCapsLock = 2,
  kCtrl = 4,
  kAlt = 8,
  kNumLock = 16,
};

// What a PC gives for one key press.
struct PcKey {
  enum class Kind : uint8_t {
    kNone,      // the PC gives nothing (a modifier alone, or no such key)
    kChar,      // the byte `ch` (ASCII, or a control code)
    kExtended,  // 0 and then `scan`
  };
  Kind kind = Kind::kNone;
  uint8_t ch = 0;
  uint8_t scan = 0;

  bool None() const { return kind == Kind::kNone; }
  // The bytes the program reads: "" , one character, or 0 and the scan code.
  std::string Bytes() const;
  bool operator==(const PcKey&) const = default;
  static PcKey Char(uint8_t c) { return {Kind::kChar, c, 0}; }
  static PcKey Extended(uint8_t s) { return {Kind::kExtended, 0, s}; }
};

// The PC key for a press of the key with HID usage `usage` with modifiers `mods`
// (Mod bits).
PcKey Translate(uint16_t usage, uint8_t mods);

// The HID usage of a browser KeyboardEvent.code ("KeyA", "Digit1", "PageDown",
// "Numpad5", "IntlBackslash"...); 0 for a code the table does not know.
uint16_t UsageFromCode(std::string_view code);

}  // namespace dk::keymap
