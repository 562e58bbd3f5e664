// Control strings with parameters: the plain form expanded here, with its length
// known without expanding it, and every other form left to a general expansion.
#include "terminal/param_string.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dk::term {
namespace {

TEST(ParamStringTest, PlainFormsExpandAndMeasureAlike) {
  struct Case {
    const char* cap;
    int a, b;
    const char* want;
  };
  const std::vector<Case> cases = {
      {"\x1b[%i%p1%d;%p2%dH", 0, 0, "\x1b[1;1H"},      // xterm's cursor address
      {"\x1b[%i%p1%d;%p2%dH", 24, 79, "\x1b[25;80H"},  //
      {"\x1b[%i%p1%d;%p2%dH", 8, 9, "\x1b[9;10H"},     // a digit more on one side only
      {"\x1b[%p2%d;%p1%dR", 3, 12, "\x1b[12;3R"},      // parameters taken in the other order
      {"\x1b[%p1%dC", 1, 0, "\x1b[1C"},                // a move by n cells
      {"\x1b[%p1%dC", 79, 0, "\x1b[79C"},
      {"\x1b[%p1%dX", 100, 0, "\x1b[100X"},
      {"%p1%d%%", -7, 0, "-7%"},   // a literal percent sign, a negative number
      {"\x1b[H", 5, 5, "\x1b[H"},  // no parameter at all
  };
  for (const Case& c : cases) {
    auto p = ParamString::Plain(c.cap);
    ASSERT_TRUE(p.has_value()) << c.cap;
    EXPECT_TRUE(p->IsPlain());
    std::string out = "x";
    p->Append(out, c.a, c.b);
    EXPECT_EQ(out, std::string("x") + c.want) << c.cap << " " << c.a << "," << c.b;
    EXPECT_EQ(p->Size(c.a, c.b), std::string(c.want).size()) << c.cap << " " << c.a << "," << c.b;
  }
}

TEST(ParamStringTest, SizeIsTheExpansionsLengthAcrossDigitCounts) {
  auto p = ParamString::Plain("\x1b[%i%p1%d;%p2%dH");
  ASSERT_TRUE(p.has_value());
  for (int a : {-100, -10, -9, -1, 0, 8, 9, 10, 98, 99, 100, 12345, 2147483646}) {
    for (int b : {-2147483647 - 1, 0, 9, 99}) {
      EXPECT_EQ(p->Size(a, b), (*p)(a, b).size()) << a << "," << b;
    }
  }
}

TEST(ParamStringTest, OtherFormsAreNotPlain) {
  for (const char* cap : {
           "\x1b[%p1%{1}%+%dH",            // arithmetic
           "\x1b[%?%p1%t;%p1%d%;m",        // a condition
           "\x1b=%p1%' '%+%c%p2%' '%+%c",  // characters, as vt52 addresses
           "\x1b[%p1%02dH",                // a width
           "%p1%d%p1%d%p1%d%p1%d%p1%d",    // more parameters than a move has
           "trailing %",
       }) {
    EXPECT_FALSE(ParamString::Plain(cap).has_value()) << cap;
  }
}

TEST(ParamStringTest, GeneralFormsGoThroughTheirExpansion) {
  int calls = 0;
  ParamString p = ParamString::Of([&calls](int a, int b) {
    ++calls;
    return "<" + std::to_string(a * 10 + b) + ">";
  });
  EXPECT_TRUE(p);
  EXPECT_FALSE(p.IsPlain());
  EXPECT_EQ(p(4, 2), "<42>");
  EXPECT_EQ(p.Size(12, 3), std::string("<123>").size());
  EXPECT_EQ(calls, 2);

  ParamString none;
  EXPECT_FALSE(none);
  std::string out = "kept";
  none.Append(out, 1, 2);
  EXPECT_EQ(out, "kept");
  EXPECT_EQ(none.Size(1, 2), 0u);
}

}  // namespace
}  // namespace dk::term
