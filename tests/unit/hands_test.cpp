// The hands picture and the finger names: the screen at Y = 13 compared cell by
// cell with the golden screen built from the course's own picture, the colours,
// what the pieces cover and what they leave, another top row, and the counter
// left behind.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "course/helpers.hpp"
#include "keyboard/hands.hpp"
#include "support/course_fixture.hpp"
#include "varbl.hpp"

namespace dk {
namespace {

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> v;
  std::stringstream ss(s);
  std::string l;
  while (std::getline(ss, l)) v.push_back(l);
  return v;
}

// The cells the pieces of hands drawn from row `top` cover: each hand 19 columns
// wide on 11 rows (the left from column 9, the right from 38), the thumbs
// columns 27 to 38 on rows top+5 to top+8.
bool InPieces(int col, int row, int top) {
  if (row < top || row > top + 10) return false;
  if ((col >= 9 && col <= 27) || (col >= 38 && col <= 56)) return true;
  return row >= top + 5 && row <= top + 8 && col >= 27 && col <= 38;
}

// Name cells of FINGNAMES.
bool InNames(int col, int row) {
  return (row == 12 && ((col >= 10 && col <= 27) || (col >= 39 && col <= 56))) ||
         (row == 17 && col >= 30 && col <= 36);
}

class HandsTest : public test::CourseTest {
 protected:
  std::string Glyph(int col, int row) { return test::CellsText(con(), col, row, 1); }
  // The glyph at (col, row) of a golden screen.
  static std::string GoldenGlyph(const std::vector<std::string>& lines, int col, int row) {
    // Lines are UTF-8; walk code points to the column.
    const std::string& l = lines.at(row - 1);
    std::size_t i = 0;
    for (int c = 1; c < col; ++c) {
      ++i;
      while (i < l.size() && (static_cast<unsigned char>(l[i]) & 0xC0) == 0x80) ++i;
    }
    std::size_t j = i + 1;
    while (j < l.size() && (static_cast<unsigned char>(l[j]) & 0xC0) == 0x80) ++j;
    return l.substr(i, j - i);
  }
};

TEST_F(HandsTest, HandsAndNamesAtRow13MatchThePicture) {
  NORCLR();
  Y = 13;
  DOHANDS();
  FINGNAMES();
  std::string actual = test::ScreenText(con());
  std::string golden = test::ReadGolden("hands_names.txt");
  ASSERT_FALSE(golden.empty());
  if (golden != actual) test::WriteActual("hands_names.txt", actual);
  EXPECT_EQ(actual, golden) << test::SideBySide(golden, actual);
  // Nothing on the frame's rows 1 and 24 or columns 1 and 80.
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(con().At(col, 1).ch, ' ');
    EXPECT_EQ(con().At(col, 24).ch, ' ');
  }
  EXPECT_EQ(I, 10);
}

TEST_F(HandsTest, HandsWhiteNamesRedOnTheBackgroundInForce) {
  // On green, every cell of the pieces (blanks too) is white on green, every
  // name cell red on green, and every other cell keeps the blank screen's colour.
  const uint8_t untouched = con().At(1, 1).attr;
  NORCLR();
  TextBackground(2);
  Y = 13;
  DOHANDS();
  EXPECT_EQ(con().TextAttr(), Attr::Make(15, 2, false));
  FINGNAMES();
  EXPECT_EQ(con().TextAttr(), Attr::Make(4, 2, false));
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      uint8_t want = InNames(col, row)        ? Attr::Make(4, 2, false)
                     : InPieces(col, row, 13) ? Attr::Make(15, 2, false)
                                              : untouched;
      ASSERT_EQ(con().At(col, row).attr, want) << col << "," << row;
    }
}

TEST_F(HandsTest, PiecesReplaceWhatIsUnderThemAndNothingElse) {
  // A screen full of '#': every cell of the pieces shows the picture, blanks
  // included, and every cell outside them keeps its '#', also between the
  // hands above and below the thumbs.
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) con().MutableAt(col, row).ch = '#';
  Y = 13;
  DOHANDS();
  auto golden = Lines(test::ReadGolden("hands_only.txt"));
  ASSERT_EQ(golden.size(), 25u);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      std::string want = InPieces(col, row, 13) ? GoldenGlyph(golden, col, row) : "#";
      ASSERT_EQ(Glyph(col, row), want) << col << "," << row;
    }
  // The thumbs open the inner edges: a bar on row Y+5, junctions on Y+6 and
  // Y+8, a blank on Y+7.
  EXPECT_EQ(Glyph(27, 18) + Glyph(27, 19) + Glyph(27, 20) + Glyph(27, 21), "║╠ ╠");
  EXPECT_EQ(Glyph(38, 18) + Glyph(38, 19) + Glyph(38, 20) + Glyph(38, 21), "║╣ ╣");
}

TEST_F(HandsTest, AnotherTopRowMovesTheHandsButNotTheNames) {
  // Hands from row 1 are the picture moved up 12 rows; the names stay on rows
  // 12 and 17, below the hands now.
  auto hands = Lines(test::ReadGolden("hands_only.txt"));
  auto names = Lines(test::ReadGolden("hands_names.txt"));
  ASSERT_EQ(hands.size(), 25u);
  ASSERT_EQ(names.size(), 25u);
  NORCLR();
  Y = 1;
  DOHANDS();
  for (int row = 1; row <= 11; ++row) EXPECT_EQ(test::RowText(con(), row), hands[row + 11]) << row;
  for (int row = 12; row <= 25; ++row)
    EXPECT_EQ(test::RowText(con(), row), std::string(80, ' ')) << row;
  EXPECT_EQ(I, 10);
  FINGNAMES();
  EXPECT_EQ(test::RowText(con(), 12), names[11]);
  for (int col = 1; col <= 80; ++col)
    ASSERT_EQ(Glyph(col, 17), col >= 30 && col <= 36 ? GoldenGlyph(names, col, 17) : " ") << col;
}

}  // namespace
}  // namespace dk
