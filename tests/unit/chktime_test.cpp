// The clock calibration on a scripted machine whose stop key arrives after a set
// time: the count arithmetic and its display, the passes counted for the time
// waited, the screen texts and their places, extended keys as start and stop key,
// and the agreement of a calibrated drill with the clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp862.hpp"
#include "course/helpers.hpp"
#include "drills/chktime.hpp"
#include "drills/sequence.hpp"
#include "support/course_fixture.hpp"
#include "varbl.hpp"

namespace dk {
namespace {

constexpr std::string_view kRow4 = "  -- ימינפ ןועש אלל םיבשחמל תדעוימ הקידבה --  "_cp;
constexpr std::string_view kRow6 = "        השקה בצק תקידב ךרוצל ןמז תדידמ        "_cp;
constexpr std::string_view kRow8 = ".12 וא 6 לע עיבצי תוינשה גוחמש דע ךנועש תא קודב"_cp;
constexpr std::string_view kRow10 = "   שקמ לע בוש שקהו המלש הקד ןתמה ,שקמ לע שקה   "_cp;
constexpr std::string_view kMeasuring = "הדידמ"_cp;

constexpr int64_t kMs = 1'000'000;

// What a loop polling for a key in passes of 60/7 ms (the drill's 20 ms pass times
// 60/140) counts while it waits wait_ns for the key: the passes that end before
// the key comes. Reckoned in sevenths of a nanosecond, where a pass is whole.
long RealPasses(int64_t wait_ns) {
  long passes = 0;
  for (int64_t end = 60 * kMs; end <= 7 * wait_ns; end += 60 * kMs) ++passes;
  return passes;
}

// The wait after which the counting loop has made n passes and half of the next.
int64_t AfterPasses(long n) { return (n * 60 * kMs + 30 * kMs) / 7; }

class CalibrationTest : public test::CourseTest {
 protected:
  void SetUp() override {
    CourseTest::SetUp();
    machine.Clear();
    machine.record_screens = true;
    InstallPlatform(&machine);
    NORCLR();  // as the main menu leaves it
  }
  // Runs the calibration; false when the script ran out of keys.
  bool Run() {
    try {
      CHKTIME();
      return true;
    } catch (const test::KeysExhausted&) {
      return false;
    }
  }
  std::string Cells(const std::string& screen, int col, int row, int len) {
    // One row of a recorded screen, then len glyphs from col.
    std::size_t start = 0;
    for (int r = 1; r < row; ++r) start = screen.find('\n', start) + 1;
    std::string line = screen.substr(start, screen.find('\n', start) - start);
    std::size_t i = 0;
    for (int c = 1; c < col; ++c) i += Utf8Len(line[i]);
    std::size_t j = i;
    for (int c = 0; c < len; ++c) j += Utf8Len(line[j]);
    return line.substr(i, j - i);
  }
  static std::size_t Utf8Len(char lead) {
    auto b = static_cast<unsigned char>(lead);
    return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  }
  bool BlankScreen() {
    for (int r = 1; r <= 25; ++r)
      if (test::RowText(con(), r) != std::string(80, ' ')) return false;
    return true;
  }

  test::ScriptPlatform machine{CON()};
};

TEST_F(CalibrationTest, TextsAndTheirPlaces) {
  machine.Press("a");  // start
  machine.wait_before_stroke_ns = AfterPasses(10);
  machine.Press("bc");  // stop after ten passes, then the end of the display
  ASSERT_TRUE(Run());
  ASSERT_EQ(machine.screens_at_read.size(), 3u);
  const std::string& instructions = machine.screens_at_read[0];
  const std::string_view rows[] = {kRow4, kRow6, kRow8, kRow10};
  for (int k = 0; k < 4; ++k) {
    const int row = 4 + 2 * k;
    EXPECT_EQ(Cells(instructions, 15, row, static_cast<int>(rows[k].size())), Cp862ToUtf8(rows[k]))
        << row;
    EXPECT_EQ(Cells(instructions, 1, row, 14), std::string(14, ' ')) << row;
  }
  for (int row : {1, 2, 3, 5, 7, 9, 11, 12, 25})
    EXPECT_EQ(Cells(instructions, 1, row, 80), std::string(80, ' ')) << row;
  // While counting: the word for measuring over characters 23 to 27 of row 10.
  std::string row10(kRow10);
  row10.replace(22, 5, kMeasuring);
  EXPECT_EQ(Cells(machine.screens_at_read[1], 15, 10, 47), Cp862ToUtf8(row10));
  EXPECT_EQ(Cells(machine.screens_at_read[1], 37, 12, 17), std::string(17, ' '));
  // The result: (1 + 10) / 140 in 17 cells from column 37.
  EXPECT_EQ(Cells(machine.screens_at_read[2], 37, 12, 17), " 7.8571428571E-02");
  EXPECT_EQ(Cells(machine.screens_at_read[2], 36, 12, 1), " ");
  EXPECT_EQ(Cells(machine.screens_at_read[2], 54, 12, 1), " ");
  EXPECT_DOUBLE_EQ(TMLOOP, 11.0 / 140.0);
  EXPECT_TRUE(BlankScreen());
  EXPECT_EQ(CH, 'c');
}

TEST_F(CalibrationTest, WritesInTheColoursInForce) {
  // White on black from the menu; it sets no colour of its own.
  for (int fg : {15, 14}) {
    Restart();
    TextColor(fg);
    machine.record_screens = false;
    std::vector<uint8_t> attrs;
    machine.on_wait = [&] {
      attrs.push_back(con().At(15, 4).attr);
      attrs.push_back(con().At(37, 10).attr);
      attrs.push_back(con().At(38, 12).attr);
    };
    machine.wait_before_stroke_ns = AfterPasses(3);
    machine.Press("xyz");
    ASSERT_TRUE(Run());
    ASSERT_EQ(attrs.size(), 9u);
    const uint8_t a = Attr::Make(fg, 0, false);
    EXPECT_EQ(attrs[0], a);             // the instructions
    EXPECT_EQ(attrs[4], a);             // the measuring word
    EXPECT_EQ(attrs[8], a);             // the result
    EXPECT_EQ(con().At(1, 1).attr, a);  // cleared in the colours in force
  }
}

TEST_F(CalibrationTest, CountArithmeticAndDisplay) {
  // c passes give (1 + c) / 140; shown as a blank, ten decimals and the exponent.
  struct Case {
    long passes;
    double tmloop;
    const char* shown;
  } cases[] = {
      {657999, 4700.0, " 4.7000000000E+03"},
      {0, 1.0 / 140.0, " 7.1428571429E-03"},
      {139, 1.0, " 1.0000000000E+00"},
      {1, 2.0 / 140.0, " 1.4285714286E-02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passes);
    Restart();
    machine.Press("s");
    machine.wait_before_stroke_ns = AfterPasses(c.passes);
    machine.Press("t");
    machine.Press("e");
    ASSERT_TRUE(Run());
    EXPECT_EQ(TMLOOP, c.tmloop);
    ASSERT_EQ(machine.screens_at_read.size(), 3u);
    EXPECT_EQ(Cells(machine.screens_at_read[2], 37, 12, 17), c.shown);
    EXPECT_EQ(machine.key_waits, 1) << "one wait for the stop key";
  }
}

TEST_F(CalibrationTest, PassesAreThoseOfAPollingLoopForTheSameStopTime) {
  struct Case {
    const char* name;
    int64_t wait_ns;  // from the start key to the stop key
  } cases[] = {
      {"the stop after a fraction of a pass", 8 * kMs},
      {"the stop just before the first pass ends", 60 * kMs / 7},
      {"the stop just after it", 60 * kMs / 7 + 1},
      {"the stop after many passes", 1234 * kMs},
      {"a minute", 60'000 * kMs},
      {"an hour and a half", 90 * 60'000 * kMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    machine.Press("s");
    machine.TypeAfter(c.wait_ns, "t");
    machine.Press("e");
    ASSERT_TRUE(Run());
    EXPECT_EQ(TMLOOP, (1.0 + static_cast<double>(RealPasses(c.wait_ns))) / 140.0);
  }
  EXPECT_EQ(RealPasses(60'000 * kMs), 7000) << "140/60 times the drill's 3000 passes a minute";
}

// Calibrated over a true minute, the drill's fallback time agrees with the clock:
// the exercise's keys, 17 s in all, give 17 s on a clock that does not move.
TEST_F(CalibrationTest, ACalibratedDrillAgreesWithTheClock) {
  machine.Press("s");
  machine.TypeAfter(60'000 * kMs, "t");
  machine.Press("e");
  ASSERT_TRUE(Run());
  EXPECT_EQ(TMLOOP, 7001.0 / 140.0);
  machine.Clear();
  EXECNM = std::string(20, 'T');
  ENGHEB = 1;
  EXECNUM = 3;
  VE[1] = "abcd";
  IRN = 1;
  ISR = 1;
  for (char k : std::string("abcd")) machine.TypeAfter(4250 * kMs, std::string(1, k));
  machine.Press("x");
  EXECPROC3();
  EXPECT_EQ(ZMAN, 17);
}

TEST_F(CalibrationTest, StartAndStopTypedTogether) {
  machine.Type("ab");  // the stop is waiting as soon as the loop starts
  machine.Press("c");
  ASSERT_TRUE(Run());
  EXPECT_EQ(TMLOOP, 1.0 / 140.0);
  ASSERT_EQ(machine.screens_at_read.size(), 2u);
  EXPECT_EQ(Cells(machine.screens_at_read[1], 37, 12, 17), " 7.1428571429E-03");
}

TEST_F(CalibrationTest, ExtendedKeyAsTheStartKey) {
  // Its 0 starts the count and its scan code stops it at once.
  machine.Type(std::string("\0H", 2));
  machine.wait_before_stroke_ns = AfterPasses(50);
  machine.Press("x");
  ASSERT_TRUE(Run());
  EXPECT_EQ(TMLOOP, 1.0 / 140.0);
  ASSERT_EQ(machine.screens_at_read.size(), 2u);  // the start and the display
  EXPECT_EQ(Cells(machine.screens_at_read[1], 37, 12, 17), " 7.1428571429E-03");
  EXPECT_EQ(CH, 'x');
  EXPECT_EQ(machine.KeysLeft(), 0u);
}

TEST_F(CalibrationTest, ExtendedKeyAsTheStopKey) {
  // Its scan code is still waiting after the stop: the last read takes it at once
  // and the result is cleared without a wait.
  machine.Press("a");
  machine.wait_before_stroke_ns = AfterPasses(5);
  machine.Type(std::string("\0P", 2));
  ASSERT_TRUE(Run());
  EXPECT_EQ(TMLOOP, 6.0 / 140.0);
  EXPECT_EQ(machine.screens_at_read.size(), 2u);  // the start, and the stop typed while counting
  EXPECT_EQ(CH, 'P');
  EXPECT_TRUE(BlankScreen());
}

TEST_F(CalibrationTest, EscIsAnOrdinaryKey) {
  machine.wait_before_stroke_ns = AfterPasses(7);
  machine.Press("\x1b\x1b\x1b");
  ASSERT_TRUE(Run());
  EXPECT_EQ(TMLOOP, 8.0 / 140.0);
  EXPECT_EQ(SWOUT, 0);
  EXPECT_EQ(CH, 27);
  EXPECT_EQ(machine.screens_at_read.size(), 3u);
}

}  // namespace
}  // namespace dk
