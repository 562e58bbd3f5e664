// The keyboard model: forty keys in four rows of ten plus the space bar, and the
// English and Hebrew legend of every key in LTRVEC and HLTRVEC.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/cp862.hpp"
#include "machine/key_legends.hpp"

namespace dk {

// The letter tables (kEnglishLetters, kHebrewLetters) are in machine/key_legends.hpp.

// FillLegendVectors: fills LTRVEC and HLTRVEC; uses the shared counter I and
// leaves it at 9.
void FillLegendVectors();

// The Hebrew legend of the key whose English legend is `key` (in upper case), or
// `key` itself when no key has that legend: how a key typed in the Hebrew course
// is read. Searches LTRVEC with the shared counter X, as the sequence drill does,
// and leaves X at the index found, or 52 when none.
uint8_t HebrewOfKey(uint8_t key);

}  // namespace dk
