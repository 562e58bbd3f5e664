// The legends of the keyboard model's keys in each course language, below the
// course so that the progress report and the key model can name a key as the
// course's keyboard picture does.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/cp862.hpp"
#include "machine/keystrokes.hpp"

namespace dk {

// The legends of the three letter rows (legend indexes 11 to 40), left to right,
// in each layout: the one table the vectors and the keyboard picture are made of.
inline constexpr std::string_view kEnglishLetters = "QWERTYUIOPASDFGHJKL;ZXCVBNM,./";
inline constexpr std::string_view kHebrewLetters = "/'קראטוןםפשדגכעיחלךףזסבהנמצתץ."_cp;
static_assert(kEnglishLetters.size() == 30 && kHebrewLetters.size() == 30);

// The grave-accent key (46) and the apostrophe key (50) in each layout.
inline constexpr uint8_t kGraveKey = 46;
inline constexpr uint8_t kApostropheKey = 50;

// The legend (code page 862) of key number `key` in the English or Hebrew layout:
// the digits of the top row, the letter rows, a blank for the space bar, the grave
// and apostrophe keys; 0 for a number with no key.
constexpr uint8_t KeyLegend(bool english, uint8_t key) {
  if (key >= 1 && key <= 9) return static_cast<uint8_t>('0' + key);
  if (key == 10) return '0';
  if (key >= 11 && key <= 40)
    return static_cast<uint8_t>((english ? kEnglishLetters : kHebrewLetters)[key - 11]);
  if (key == kSpaceKey) return ' ';
  if (key == kGraveKey) return english ? '`' : ';';
  if (key == kApostropheKey) return english ? '\'' : ',';
  return 0;
}

}  // namespace dk
