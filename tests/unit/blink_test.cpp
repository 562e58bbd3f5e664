/*
 * Checks that blinking starts visible at 0 ms and flips at exact multiples of the phase length.
 */
#include "machine/blink.hpp"

#include <gtest/gtest.h>

namespace dk {
namespace {

TEST(BlinkTest, PhasesAlternateEveryPhaseLength) {
  EXPECT_TRUE(BlinkVisible(0));
  EXPECT_TRUE(BlinkVisible(kBlinkPhaseMs - 1));
  EXPECT_FALSE(BlinkVisible(kBlinkPhaseMs));
  EXPECT_TRUE(BlinkVisible(2 * kBlinkPhaseMs));
  EXPECT_EQ(NextBlinkChange(0), kBlinkPhaseMs);
  EXPECT_EQ(NextBlinkChange(kBlinkPhaseMs - 1), kBlinkPhaseMs);
  // On a boundary the answer is the following change, not the present moment.
  EXPECT_EQ(NextBlinkChange(kBlinkPhaseMs), 2 * kBlinkPhaseMs);
  // About twice a second.
  EXPECT_GE(kBlinkPhaseMs, 200);
  EXPECT_LE(kBlinkPhaseMs, 300);
}

}  // namespace
}  // namespace dk
