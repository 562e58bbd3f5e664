// The counted loop and Inc/Dec the course is written with.
#include <gtest/gtest.h>

#include <vector>

#include "course/pascal.hpp"
#include "varbl.hpp"

namespace dk {
namespace {

TEST(PascalTest, ForToRunsEachValueOnceAndLeavesTheLast) {
  struct Case {
    int from, to;
    std::vector<int> seen;
    Integer left;  // the counter afterwards; 99 = untouched
  };
  const Case cases[] = {
      {1, 4, {1, 2, 3, 4}, 4},
      {7, 7, {7}, 7},
      {5, 4, {}, 99},  // nothing runs and the counter is not assigned
      {32760, 32767, {32760, 32761, 32762, 32763, 32764, 32765, 32766, 32767}, 32767},
  };
  for (const Case& c : cases) {
    Integer v = 99;
    std::vector<int> seen;
    EXPECT_TRUE(ForTo(v, c.from, c.to, [&] { seen.push_back(v); }));
    EXPECT_EQ(seen, c.seen) << c.from << ".." << c.to;
    EXPECT_EQ(v, c.left) << c.from << ".." << c.to;
  }
}

TEST(PascalTest, ABodyThatAnswersFalseStopsTheLoopWhereItIs) {
  Integer v = 0;
  int runs = 0;
  EXPECT_FALSE(ForTo(v, 1, 10, [&] { return ++runs < 3; }));
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(v, 3);
}

TEST(PascalTest, IncAndDecWrapLikeSixteenBitIntegers) {
  Integer i = 32767;
  Inc(i);
  EXPECT_EQ(i, -32768);
  Dec(i, 2);
  EXPECT_EQ(i, 32766);
  Word w = 0;
  Dec(w);
  EXPECT_EQ(w, 65535);
}

}  // namespace
}  // namespace dk
