// The key values of a PC keyboard, as ReadKey gives them: a key with a character
// gives its byte; a key without one gives 0 and then its scan code. Every front
// end produces these and the course reads them.
#pragma once

#include <cstdint>
#include <string_view>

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
// gives 120..131; Alt with F1..F10 104..113, with F11 and F12 139 and 140.
inline constexpr uint8_t kAltQ = 16, kAltA = 30, kAltZ = 44;
inline constexpr uint8_t kAlt1 = 120, kAltMinus = 130, kAltEquals = 131;
inline constexpr uint8_t kAltF1 = 104, kAltF11 = 139, kAltF12 = 140;

// The scan code of the key of letter c (either case), which Alt with it gives; 0
// for anything else.
constexpr uint8_t OfLetter(char c) {
  constexpr std::string_view kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  constexpr uint8_t kRowScan[] = {kAltQ, kAltA, kAltZ};
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (int r = 0; r < 3; ++r)
    if (std::size_t k = kRows[r].find(c); k != std::string_view::npos)
      return static_cast<uint8_t>(kRowScan[r] + k);
  return 0;
}

// The Alt code of the digit row's key that gives c on a US keyboard, shifted or
// not (1..9, 0, - and =); 0 for anything else.
constexpr uint8_t AltOfDigitRow(char c) {
  constexpr std::string_view kPlain = "1234567890-=", kShifted = "!@#$%^&*()_+";
  std::size_t k = kPlain.find(c);
  if (k == std::string_view::npos) k = kShifted.find(c);
  return k == std::string_view::npos ? 0 : static_cast<uint8_t>(kAlt1 + k);
}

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
