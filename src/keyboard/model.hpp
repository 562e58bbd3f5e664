// The keyboard model: forty keys in four rows of ten plus the space bar, and the
// English and Hebrew legend of every key in LTRVEC and HLTRVEC.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/layouts.hpp"

namespace dk {

// The legends of the letter rows and of the keys 46 and 50 in each layout are
// machine/layouts.hpp's kEnglishLetters, kHebrewLetters and the grave and
// apostrophe keys' signs.

// FillLegendVectors: fills LTRVEC and HLTRVEC; uses the shared counter I and
// leaves it at 9.
void FillLegendVectors();

// The Hebrew legend of the key whose English legend is `key` (in upper case), or
// `key` itself when no key has that legend: how a key typed in the Hebrew course
// is read. Searches LTRVEC with the shared counter X, as the sequence drill does,
// and leaves X at the index found, or 52 when none.
uint8_t HebrewOfKey(uint8_t key);

}  // namespace dk
