/*
 * Checks two keyboard lookups against fixed tables: letters in either case, and digit-row
 * characters held with Alt, with 0 for a character outside each set.
 */
#include "machine/pc_keys.hpp"

#include <gtest/gtest.h>

namespace dk {
namespace {

TEST(PcKeysTest, LetterScanCodesAndDigitRowAltCodesAreThePcs) {
  // A to Z, as a PC's keyboard gives them.
  constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                       49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  for (int i = 0; i < 26; ++i) {
    // Puts the letter into a failure's output, which would otherwise not tell which pass failed.
    SCOPED_TRACE(static_cast<char>('A' + i));
    EXPECT_EQ(scan::OfLetter(static_cast<char>('A' + i)), kLetterScan[i]);
    EXPECT_EQ(scan::OfLetter(static_cast<char>('a' + i)), kLetterScan[i]);
  }
  EXPECT_EQ(scan::OfLetter(';'), 0);
  EXPECT_EQ(scan::OfLetter('1'), 0);
  // Both characters of a key share one code: '1' and '!' give 120.
  const struct {
    char c;
    uint8_t alt;
  } digits[] = {{'1', 120}, {'!', 120}, {'9', 128}, {'(', 128}, {'0', 129}, {')', 129},
                {'-', 130}, {'_', 130}, {'=', 131}, {'+', 131}, {'a', 0},   {'[', 0}};
  for (const auto& d : digits) EXPECT_EQ(scan::AltOfDigitRow(d.c), d.alt) << d.c;
}

}  // namespace
}  // namespace dk
