// The keyboard model: forty keys in four rows of ten plus the space bar, and the
// English and Hebrew legend of every key in LTRVEC and HLTRVEC.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/cp862.hpp"

namespace dk {

// The legends of the three letter rows (legend indexes 11 to 40), left to right,
// in each layout: the one table the vectors and the keyboard picture are made of.
inline constexpr std::string_view kEnglishLetters = "QWERTYUIOPASDFGHJKL;ZXCVBNM,./";
inline constexpr std::string_view kHebrewLetters = "/'קראטוןםפשדגכעיחלךףזסבהנמצתץ."_cp;
static_assert(kEnglishLetters.size() == 30 && kHebrewLetters.size() == 30);

// FillLegendVectors: fills LTRVEC and HLTRVEC; uses the shared counter I and
// leaves it at 9.
void FillLegendVectors();

// The Hebrew legend of the key whose English legend is `key` (in upper case), or
// `key` itself when no key has that legend: how a key typed in the Hebrew course
// is read. Searches LTRVEC with the shared counter X, as the sequence drill does,
// and leaves X at the index found, or 52 when none.
uint8_t HebrewOfKey(uint8_t key);

}  // namespace dk
