// Key reading (FUNKEY, FUNKEY1), the error tone and the colour procedures.
#include <gtest/gtest.h>

#include "course/helpers.hpp"
#include "support/course_fixture.hpp"
#include "varbl.hpp"

namespace dk {
namespace {

using test::ToneEvent;

// Keystrokes and the clock are scripted through `keys`, which also records the tone events; the
// procedures under test leave their results in globals such as CH, SWOUT, X and RandSeed or in the
// console's current attribute. Cases run in a loop call Restart first, so that no latch, key or
// tone carries over.
class HelpersTest : public test::CourseTest {};

TEST_F(HelpersTest, FunkeyFoldsKeysAsThePcDoes) {
  struct Case {
    const char* name;
    // Characters of one string wait together, while separate strings are separate strokes: "abc"
    // gives b and then c, but "3", "9" gives both digits. The explicit length keeps the leading
    // zero byte of extended keys, which would otherwise end the string.
    std::vector<std::string> strokes;
    std::vector<int> ch;  // CH after each FUNKEY
    // SWOUT after each call; it follows the first key read, not the one left in CH.
    std::vector<int> swout;
  } cases[] = {
      {"PgDn and capital Q both give 81", {std::string("\0Q", 2), "Q"}, {81, 81}, {0, 0}},
      {"PgUp and capital I both give 73", {std::string("\0I", 2), "I"}, {73, 73}, {0, 0}},
      {"End gives 79", {std::string("\0O", 2)}, {79}, {0}},
      {"digits", {"3", "9"}, {'3', '9'}, {0, 0}},
      {"Esc alone", {"\x1b"}, {27}, {1}},
      {"Esc then a key typed ahead: latch set, CH the second key", {"\x1bx"}, {'x'}, {1}},
      {"a key then Esc typed ahead: CH Esc, latch not set", {"x\x1b"}, {27}, {0}},
      {"three typed ahead: the second, then the third", {"abc"}, {'b', 'c'}, {0, 0}},
      {"Hebrew letter byte", {"\x99"}, {0x99}, {0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Restart();
    for (const auto& s : k.strokes) keys.Type(s);
    for (std::size_t n = 0; n < k.ch.size(); ++n) {
      FUNKEY();
      EXPECT_EQ(CH, k.ch[n]) << n;
      EXPECT_EQ(SWOUT, k.swout[n]) << n;
    }
    EXPECT_EQ(keys.KeysLeft(), 0u);
  }
}

TEST_F(HelpersTest, Funkey1LeavesTheLatchAlone) {
  keys.Press("\x1b");
  FUNKEY1();
  EXPECT_EQ(CH, 27);
  EXPECT_EQ(SWOUT, 0);
  // Set beforehand to show that another key does not clear it either.
  SWOUT = 1;
  keys.PgDn();
  FUNKEY1();
  EXPECT_EQ(CH, 81);
  EXPECT_EQ(SWOUT, 1);  // only the menus clear it
}

TEST_F(HelpersTest, ErrorToneIsTwo150HzTonesAndLeavesXAt2) {
  for (int before : {0, 2, 7, -3}) {
    Restart();
    X = static_cast<Integer>(before);
    ERRSND();
    EXPECT_EQ(X, 2);
    std::vector<ToneEvent> expected = {{ToneEvent::kSound, 150}, {ToneEvent::kDelay, 200},
                                       {ToneEvent::kNoSound, 0}, {ToneEvent::kSound, 150},
                                       {ToneEvent::kDelay, 200}, {ToneEvent::kNoSound, 0}};
    EXPECT_EQ(keys.events, expected);
  }
}

TEST_F(HelpersTest, ColourProceduresSetOneComponent) {
  // 132 is 128 + 4, the blink bit and red; RED must drop the blink and keep background 2.
  TextColor(132);  // blinking red
  TextBackground(2);
  RED();
  EXPECT_EQ(con().TextAttr(), Attr::Make(4, 2, false));
  REDBG();
  EXPECT_EQ(con().TextAttr(), Attr::Make(4, 4, false));
  YELOW();
  EXPECT_EQ(con().TextAttr(), Attr::Make(14, 4, false));
  BLACK();
  EXPECT_EQ(con().TextAttr(), Attr::Make(0, 4, false));
  WHITE();
  BLACKBG();
  EXPECT_EQ(con().TextAttr(), Attr::Make(15, 0, false));
  TextColor(132);
  TextBackground(5);
  NORCLR();  // steady white on black after blinking red
  EXPECT_EQ(con().TextAttr(), Attr::Make(15, 0, false));
}

TEST_F(HelpersTest, ToneBelow19HzIsIgnored) {
  Sound(18);
  Sound(19);
  NoSound();
  EXPECT_EQ(keys.events,
            (std::vector<ToneEvent>{{ToneEvent::kSound, 19}, {ToneEvent::kNoSound, 0}}));
}

TEST_F(HelpersTest, RandomIsUniformInRangeAndSeededByTheClock) {
  // A fixed seed makes the counts repeatable. Each of the 6 values is expected 60000 / 6 = 10000
  // times, and the tolerance of 500 is over five standard deviations (about 91 each).
  RandSeed = 1;
  std::vector<int> counts(6, 0);
  for (int k = 0; k < 60000; ++k) {
    int r = Random(6);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 6);
    ++counts[r];
  }
  for (int c : counts) EXPECT_NEAR(c, 10000, 500);
  EXPECT_EQ(Random(0), 0);
  // The two times differ only in the last field, so Randomize must take it into the seed.
  keys.SetTime(10, 0, 0, 1);
  Randomize();
  uint32_t a = RandSeed;
  keys.SetTime(10, 0, 0, 2);
  Randomize();
  EXPECT_NE(RandSeed, a);
}

}  // namespace
}  // namespace dk
