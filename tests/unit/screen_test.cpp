// The fixed pieces of the key-location drill's screen: the title box and the
// empty results table, their cells, colours and the colours they leave.
#include <gtest/gtest.h>

#include <string>

#include "console/cp862.hpp"
#include "course/helpers.hpp"
#include "drills/screen.hpp"
#include "support/course_fixture.hpp"
#include "varbl.hpp"

namespace dk {
namespace {

uint8_t Steady(int fg, int bg = 0) { return Attr::Make(fg, bg, false); }

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += s;
  return out;
}

class DrillScreenTest : public test::CourseTest {
 protected:
  std::string Cells(int col, int row, int len) { return test::CellsText(con(), col, row, len); }
};

TEST_F(DrillScreenTest, TitleBoxWithATitleOfEachLength) {
  // A 34-character title ends at column 45, a 25-character one at 36; the rest of
  // the box row stays blank, also where a longer title stood before.
  const std::string long_title = Cp862ToUtf8("חוור שקמ + Y U I O P :םישקמה לוגרת"_cp);
  const std::string short_title = Cp862ToUtf8("        םישקמה  לכ  לוגרת"_cp);
  NORCLR();
  EXECNM = "חוור שקמ + Y U I O P :םישקמה לוגרת"_cp;
  EXECNAME();
  EXPECT_EQ(Cells(12, 3, 34), long_title);
  EXPECT_EQ(Cells(46, 3, 2), "  ");
  EXECNM = "        םישקמה  לכ  לוגרת"_cp;
  EXECNAME();
  EXPECT_EQ(Cells(9, 2, 40), "╔" + Repeat("═", 38) + "╗");
  EXPECT_EQ(Cells(9, 3, 3), "║  ");
  EXPECT_EQ(Cells(12, 3, 25), short_title);
  EXPECT_EQ(Cells(37, 3, 12), std::string(11, ' ') + "║");
  EXPECT_EQ(Cells(9, 4, 1), "╚");
  EXPECT_EQ(Cells(48, 4, 1), "╝");
  EXPECT_EQ(Cells(8, 3, 1), " ");
  EXPECT_EQ(Cells(49, 3, 1), " ");
  // The frame white, the title light magenta, both on black; white on black after.
  EXPECT_EQ(con().At(9, 2).attr, Steady(15));
  EXPECT_EQ(con().At(10, 3).attr, Steady(15));
  EXPECT_EQ(con().At(48, 3).attr, Steady(15));
  EXPECT_EQ(con().At(12, 3).attr, Steady(13));
  EXPECT_EQ(con().At(36, 3).attr, Steady(13));
  EXPECT_EQ(con().At(37, 3).attr, Steady(15));  // the box's blank, not the title
  EXPECT_EQ(con().TextAttr(), Steady(15));
}

TEST_F(DrillScreenTest, EmptyResultsTable) {
  NORCLR();
  EXECTAB();
  // Rows 2 to 10 from column 57, in screen order; the caption is one cell shorter.
  const std::string rows[] = {
      Cp862ToUtf8("  םיליגרת תואצות תלבט"_cp),
      "╔═══════╦════════╦═══╗",  // the top edge with its two junctions
      Cp862ToUtf8("║  זוחא ║   כ\"הס ║   ║"_cp),
      Cp862ToUtf8("║ החלצה ║ תואיגש ║ # ║"_cp),
      Cp862ToUtf8("╠═══════╬════════╬═══╣"_cp),
      Cp862ToUtf8("║       ║        ║ 1 ║"_cp),
      Cp862ToUtf8("║       ║        ║ 2 ║"_cp),
      Cp862ToUtf8("║       ║        ║ 3 ║"_cp),
      Cp862ToUtf8("╚═══════╩════════╩═══╝"_cp),
  };
  for (int r = 0; r < 9; ++r) {
    EXPECT_EQ(Cells(57, 2 + r, 22), rows[r] + (r == 0 ? " " : "")) << "row " << 2 + r;
    EXPECT_EQ(Cells(56, 2 + r, 1), " ") << "row " << 2 + r;
    EXPECT_EQ(Cells(79, 2 + r, 1), " ") << "row " << 2 + r;
  }
  EXPECT_EQ(Cells(57, 11, 22), std::string(22, ' '));
  EXPECT_EQ(con().At(57, 2).attr, Steady(4));
  EXPECT_EQ(con().At(77, 2).attr, Steady(4));
  for (int row = 3; row <= 10; ++row) {
    EXPECT_EQ(con().At(57, row).attr, Steady(15)) << row;
    EXPECT_EQ(con().At(78, row).attr, Steady(15)) << row;
  }
  EXPECT_EQ(con().At(65, 3).ch, 203);
  EXPECT_EQ(con().At(74, 3).ch, 203);
  EXPECT_EQ(con().TextAttr(), Steady(15));
}

TEST_F(DrillScreenTest, BothDrawOnTheBackgroundInForce) {
  // Neither sets a background: on blue they stand on blue; both end white on black.
  TextBackground(1);
  TextColor(2);
  EXECNM = "X";
  EXECNAME();
  EXPECT_EQ(con().At(9, 2).attr, Steady(15, 1));
  EXPECT_EQ(con().At(12, 3).attr, Steady(13, 1));
  TextBackground(1);
  EXECTAB();
  EXPECT_EQ(con().At(57, 2).attr, Steady(4, 1));
  EXPECT_EQ(con().At(70, 7).attr, Steady(15, 1));
  EXPECT_EQ(con().TextAttr(), Steady(15));
}

}  // namespace
}  // namespace dk
