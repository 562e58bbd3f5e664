// The key values of a PC keyboard, as ReadKey gives them: a key with a character
// gives its byte; a key without one gives 0 and then its scan code. Every front
// end produces these and the course reads them.
#pragma once

#include <cstdint>

namespace dk {

// Characters of the control keys.
namespace key {
inline constexpr uint8_t kCtrlC = 3;
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kEsc = 27;
inline constexpr uint8_t kSpace = 32;
}  // namespace key

// Scan codes of the keys without a character (the byte after the 0).
namespace scan {
inline constexpr uint8_t kCtrlAt = 3;     // Ctrl-@ (Ctrl-2)
inline constexpr uint8_t kShiftTab = 15;  // Shift-Tab
inline constexpr uint8_t kF1 = 59;        // F1..F10 are 59..68
inline constexpr uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77;
inline constexpr uint8_t kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
inline constexpr uint8_t kF11 = 133, kF12 = 134;
// Alt with a letter gives the letter key's scan code: the rows Q..P, A..L and
// Z..M from the left are 16..25, 30..38 and 44..50. Alt with 1..9, 0, - and =
// gives 120..131.
inline constexpr uint8_t kAltQ = 16, kAltA = 30, kAltZ = 44;
inline constexpr uint8_t kAlt1 = 120, kAltEquals = 131;

// True for the scan codes above: what may follow a 0 from the keyboard.
constexpr bool IsKnown(uint8_t b) {
  switch (b) {
    case kCtrlAt:
    case kShiftTab:
    case kHome:
    case kUp:
    case kPgUp:
    case kLeft:
    case kRight:
    case kEnd:
    case kDown:
    case kPgDn:
    case kIns:
    case kDel:
    case kF11:
    case kF12:
      return true;
    default:
      return (b >= kF1 && b < kF1 + 10) || (b >= kAltQ && b <= kAltQ + 9) ||
             (b >= kAltA && b <= kAltA + 8) || (b >= kAltZ && b <= kAltZ + 6) ||
             (b >= kAlt1 && b <= kAltEquals);
  }
}
}  // namespace scan

}  // namespace dk
