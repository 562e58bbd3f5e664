// The characters of the PC's typing keys in the English (US) and the Hebrew
// layout: the one table the keyboard model, its pictures and the terminal's key
// decoder are made of.
#pragma once

#include <string_view>

#include "console/cp862.hpp"

namespace dk {

// The legends of the three letter rows (legend indexes 11 to 40), left to right,
// in each layout (code page 862).
inline constexpr std::string_view kEnglishLetters = "QWERTYUIOPASDFGHJKL;ZXCVBNM,./";
inline constexpr std::string_view kHebrewLetters = "/'קראטוןםפשדגכעיחלךףזסבהנמצתץ."_cp;
static_assert(kEnglishLetters.size() == 30 && kHebrewLetters.size() == 30);

// The two keys outside the grid that carry a sign of their own in each layout
// (legend indexes 46 and 50): the grave key and the apostrophe key.
inline constexpr char kEnglishGraveKey = '`', kHebrewGraveKey = ';';
inline constexpr char kEnglishQuoteKey = '\'', kHebrewQuoteKey = ',';

}  // namespace dk
