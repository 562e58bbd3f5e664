// The characters of the PC's typing keys in the English (US) and the Hebrew
// layout: the one table the keyboard model, its pictures, the terminal's key
// decoder, the key model and the progress report are made of.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/cp862.hpp"
#include "machine/keystrokes.hpp"

namespace dk {

// The legends of the three letter rows (legend indexes 11 to 40), left to right,
// in each layout (code page 862).
inline constexpr std::string_view kEnglishLetters = "QWERTYUIOPASDFGHJKL;ZXCVBNM,./";
inline constexpr std::string_view kHebrewLetters = "/'קראטוןםפשדגכעיחלךףזסבהנמצתץ."_cp;
static_assert(kEnglishLetters.size() == 30 && kHebrewLetters.size() == 30);

// The two keys outside the grid that carry a sign of their own in each layout:
// the grave key (legend index 46) and the apostrophe key (50).
inline constexpr uint8_t kGraveKey = 46;
inline constexpr uint8_t kApostropheKey = 50;
inline constexpr char kEnglishGraveKey = '`', kHebrewGraveKey = ';';
inline constexpr char kEnglishQuoteKey = '\'', kHebrewQuoteKey = ',';

// The legend (code page 862) of key number `key` in the English or Hebrew layout:
// the digits of the top row, the letter rows, a blank for the space bar, the grave
// and apostrophe keys; 0 for a number with no key.
constexpr uint8_t KeyLegend(bool english, uint8_t key) {
  if (key >= 1 && key <= 9) return static_cast<uint8_t>('0' + key);
  if (key == 10) return '0';
  if (key >= 11 && key <= 40)
    return static_cast<uint8_t>((english ? kEnglishLetters : kHebrewLetters)[key - 11]);
  if (key == kSpaceKey) return ' ';
  if (key == kGraveKey) return english ? kEnglishGraveKey : kHebrewGraveKey;
  if (key == kApostropheKey) return english ? kEnglishQuoteKey : kHebrewQuoteKey;
  return 0;
}

}  // namespace dk
