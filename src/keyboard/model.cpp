// Legend vectors of the keyboard model, indexed (LINE - 1) * 10 + MAKAS.
#include "keyboard/model.hpp"
#include "course/pascal.hpp"

#include <string_view>

#include "console/cp862.hpp"
#include "machine/crt.hpp"
#include "varbl.hpp"

namespace dk {

namespace {

// Expects letters to hold the legends of rows 2 to 4 in reading order: letters[0] goes to index
// 11, letters[29] to 40.
void FillOne(std::array<PString<1>, 52>& vec, std::string_view letters, char key46, char key50) {
  ForTo(I, 1, 9, [&] { vec[I] = StrInt(I); });
  vec[10] = "0";
  for (int k = 0; k < 30; ++k) vec[11 + k] = letters.substr(k, 1);
  for (int k = 41; k <= 45; ++k) vec[k] = " ";
  vec[46] = std::string_view(&key46, 1);
  for (int k = 47; k <= 49; ++k) vec[k] = " ";
  vec[51] = " ";
  vec[50] = std::string_view(&key50, 1);
}
}  // namespace

// Must run before HebrewOfKey, which searches one vector and answers from the other at the same
// index.
void FillLegendVectors() {
  FillOne(LTRVEC, kEnglishLetters, kEnglishGraveKey, kEnglishQuoteKey);
  FillOne(HLTRVEC, kHebrewLetters, kHebrewGraveKey, kHebrewQuoteKey);
}

// The lowest matching index wins: '1' is found at 1, where both vectors hold the same digit.
uint8_t HebrewOfKey(uint8_t key) {
  for (X = 1; X <= 51; Inc(X))
    if (LTRVEC[X].Length() == 1 && LTRVEC[X].At(1) == key) return HLTRVEC[X].At(1);
  return key;
}

}  // namespace dk
