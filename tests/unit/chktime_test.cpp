// The clock calibration on a scripted machine whose stop key arrives after a set
// number of idle polls: the count arithmetic and its display, the screen texts
// and their places, extended keys as start and stop key, and the poll wait in
// force while the loop counts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/cp862.hpp"
#include "course/helpers.hpp"
#include "drills/chktime.hpp"
#include "support/course_fixture.hpp"
#include "varbl.hpp"

namespace dk {
namespace {

constexpr std::string_view kRow4 = "  -- ימינפ ןועש אלל םיבשחמל תדעוימ הקידבה --  "_cp;
constexpr std::string_view kRow6 = "        השקה בצק תקידב ךרוצל ןמז תדידמ        "_cp;
constexpr std::string_view kRow8 = ".12 וא 6 לע עיבצי תוינשה גוחמש דע ךנועש תא קודב"_cp;
constexpr std::string_view kRow10 = "   שקמ לע בוש שקהו המלש הקד ןתמה ,שקמ לע שקה   "_cp;
constexpr std::string_view kMeasuring = "הדידמ"_cp;

// The scripted machine, also recording the poll waits set and the idle polls
// made under each.
class PollWaitPlatform : public test::ScriptPlatform {
 public:
  using ScriptPlatform::ScriptPlatform;
  void SetKeyPollWait(int microseconds) override {
    waits_set.push_back(microseconds);
    wait_now = microseconds;
  }
  bool KeyPressed() override {
    const bool waiting = ScriptPlatform::KeyPressed();
    if (!waiting) ++idle_polls_under[wait_now];
    return waiting;
  }
  std::vector<int> waits_set;
  int wait_now = kKeyPollWaitMicros;
  std::map<int, long> idle_polls_under;
};

class CalibrationTest : public test::CourseTest {
 protected:
  void SetUp() override {
    CourseTest::SetUp();
    machine.Clear();
    machine.waits_set.clear();
    machine.idle_polls_under.clear();
    machine.wait_now = kKeyPollWaitMicros;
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

  PollWaitPlatform machine{CON()};
};

TEST_F(CalibrationTest, TextsAndTheirPlaces) {
  machine.Press("a");  // start
  machine.polls_before_stroke = 10;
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
    machine.polls_before_stroke = 3;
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
    machine.polls_before_stroke = c.passes;
    machine.Press("t");
    machine.Press("e");
    ASSERT_TRUE(Run());
    EXPECT_EQ(TMLOOP, c.tmloop);
    ASSERT_EQ(machine.screens_at_read.size(), 3u);
    EXPECT_EQ(Cells(machine.screens_at_read[2], 37, 12, 17), c.shown);
    // The loop polled with the shortened wait, and the drill's wait came back.
    EXPECT_EQ(machine.waits_set,
              (std::vector<int>{kKeyPollWaitMicros * 60 / 140, kKeyCheckWaitMicros}));
    EXPECT_EQ(machine.idle_polls_under[kKeyPollWaitMicros * 60 / 140], c.passes);
    EXPECT_EQ(machine.idle_polls_under[kKeyPollWaitMicros], 0);
    EXPECT_EQ(machine.wait_now, kKeyCheckWaitMicros);
  }
  EXPECT_EQ(kKeyPollWaitMicros * 60 / 140, 8571);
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
  machine.polls_before_stroke = 50;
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
  machine.polls_before_stroke = 5;
  machine.Type(std::string("\0P", 2));
  ASSERT_TRUE(Run());
  EXPECT_EQ(TMLOOP, 6.0 / 140.0);
  EXPECT_EQ(machine.screens_at_read.size(), 2u);  // the start, and the stop typed while counting
  EXPECT_EQ(CH, 'P');
  EXPECT_TRUE(BlankScreen());
}

TEST_F(CalibrationTest, EscIsAnOrdinaryKey) {
  machine.polls_before_stroke = 7;
  machine.Press("\x1b\x1b\x1b");
  ASSERT_TRUE(Run());
  EXPECT_EQ(TMLOOP, 8.0 / 140.0);
  EXPECT_EQ(SWOUT, 0);
  EXPECT_EQ(CH, 27);
  EXPECT_EQ(machine.screens_at_read.size(), 3u);
}

}  // namespace
}  // namespace dk
