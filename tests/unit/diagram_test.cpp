// The keyboard picture: whole screens in the sequences the lesson pages and the
// key-location drill draw, compared cell by cell with golden screens built from
// the course's own pictures; the colours of each layer; key highlighting with
// GOMAKAS; and the values each procedure leaves in the shared globals.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>

#include "course/helpers.hpp"
#include "keyboard/diagram.hpp"
#include "keyboard/hands.hpp"
#include "support/course_fixture.hpp"
#include "support/golden.hpp"
#include "varbl.hpp"

namespace dk {
namespace {

using Cells = std::set<std::pair<int, int>>;  // (column, row)

// The outline cells of key MAKAS m of row `line` (1..4): a 5x3 box whose
// bottom-left corner is (5m + 2 line - 3, 4 + 3 line), without its three inner cells.
Cells KeyOutline(int line, int m) {
  int x1 = 5 * m + 2 * line - 3, y1 = 4 + 3 * line;
  Cells c;
  for (int x = x1; x <= x1 + 4; ++x) c.insert({x, y1}), c.insert({x, y1 - 2});
  c.insert({x1, y1 - 1});
  c.insert({x1 + 4, y1 - 1});
  return c;
}

Cells SpaceBarOutline() {
  Cells c;
  for (int x = 13; x <= 57; ++x) c.insert({x, 17}), c.insert({x, 18});
  return c;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += s;
  return out;
}

uint8_t Steady(int fg, int bg = 0) { return Attr::Make(fg, bg, false); }

// What the lesson pages do: the frame line, white boxes, yellow legends.
void PageKeyboard(void (*letters)()) {
  NORCLR();  // the frame procedures leave the normal colours
  MISG19X60();
  KEYBOARD();
  BGC = 0;
  TXC = 14;
  DONUMBERS();
  letters();
}
// What the key-location drill does: yellow boxes, legends at levels 1 and 2.
void DrillKeyboard(void (*letters)()) {
  NORCLR();
  YELOW();
  KEYBOARD();
  if (letters) {
    DONUMBERS();
    letters();
  }
}

class DiagramTest : public test::CourseTest {
 protected:
  uint8_t AttrAt(int col, int row) { return con().At(col, row).attr; }
};

TEST_F(DiagramTest, ScreensInTheCallersSequences) {
  struct Case {
    const char* golden;
    std::function<void()> draw;
  } cases[] = {
      // Page 387: finger zones over the English keyboard.
      {"keyboard_zones_english.txt",
       [] {
         PageKeyboard(DOENGLETERS);
         BORDER();
       }},
      // The same picture with the Hebrew letter legends.
      {"keyboard_zones_hebrew.txt",
       [] {
         PageKeyboard(DOHEBLETERS);
         BORDER();
       }},
      // Key-location drill, levels 1 and 2 in either language, and level 3.
      {"keyboard_english.txt", [] { DrillKeyboard(DOENGLETERS); }},
      {"keyboard_hebrew.txt", [] { DrillKeyboard(DOHEBLETERS); }},
      {"keyboard_blank.txt", [] { DrillKeyboard(nullptr); }},
      // Page 388: the home keys blink, then the hands cover the lower rows.
      {"keyboard_home_hands.txt",
       [] {
         PageKeyboard(DOENGLETERS);
         TextColor(132);
         LINE = 3;
         for (int m : {1, 2, 3, 4, 7, 8, 9, 10}) {
           MAKAS = static_cast<Integer>(m);
           GOMAKAS();
         }
         Y = 13;
         DOHANDS();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    Restart();
    c.draw();
    test::ExpectGolden(c.golden, con());
  }
}

TEST_F(DiagramTest, FingerZoneColours) {
  PageKeyboard(DOENGLETERS);
  BORDER();
  const std::set<int> red_keys = {1, 3, 8, 10};
  // Every outline cell of the forty boxes: red for the little and middle
  // fingers, white (the colour the boxes were drawn in) for the others.
  for (int line = 1; line <= 4; ++line)
    for (int m = 1; m <= 10; ++m)
      for (auto [x, y] : KeyOutline(line, m))
        ASSERT_EQ(AttrAt(x, y), Steady(red_keys.count(m) ? 4 : 15)) << "key " << line << "," << m;
  // Legends yellow on black, the digits as well as the letters.
  for (int line = 1; line <= 4; ++line)
    for (int m = 1; m <= 10; ++m)
      ASSERT_EQ(AttrAt(5 * m + 2 * line - 1, 3 * line + 3), Steady(14))
          << "legend " << line << "," << m;
  // Names on row 4: red for little and middle fingers, yellow for ring and index.
  struct Name {
    int col, len, fg;
  } names[] = {{6, 3, 4},  {51, 3, 4}, {10, 5, 14}, {45, 5, 14},
               {16, 3, 4}, {41, 3, 4}, {22, 4, 14}, {32, 4, 14}};
  for (const Name& n : names)
    for (int x = n.col; x < n.col + n.len; ++x)
      ASSERT_EQ(AttrAt(x, 4), Steady(n.fg)) << "row 4, column " << x;
  // The space bar white but for the thumbs' name in red.
  for (auto [x, y] : SpaceBarOutline())
    ASSERT_EQ(AttrAt(x, y), Steady(y == 17 && x >= 31 && x <= 37 ? 4 : 15)) << x << "," << y;
  // The frame line white on black.
  for (int y = 4; y <= 19; ++y) ASSERT_EQ(AttrAt(60, y), Steady(15)) << y;
  for (int x = 2; x <= 60; ++x) ASSERT_EQ(AttrAt(x, 19), Steady(15)) << x;
  // BORDER leaves red on the background in force.
  EXPECT_EQ(con().TextAttr(), Steady(4));
}

TEST_F(DiagramTest, BorderKeepsTheBackgroundInForce) {
  NORCLR();
  KEYBOARD();
  TextBackground(1);
  BORDER();
  EXPECT_EQ(AttrAt(6, 4), Steady(4, 1));
  EXPECT_EQ(AttrAt(10, 4), Steady(14, 1));
  EXPECT_EQ(AttrAt(31, 17), Steady(4, 1));
  EXPECT_EQ(AttrAt(4, 5), Steady(4, 1));   // key 1 of row 1 redrawn
  EXPECT_EQ(AttrAt(9, 5), Steady(15, 0));  // key 2 left as drawn
  EXPECT_EQ(con().TextAttr(), Steady(4, 1));
}

TEST_F(DiagramTest, LegendColoursFollowBgcAndTxc) {
  // Start-up's red on black, the yellow pages 387 and 388 leave for good, and a
  // coloured background; DONUMBERS then turns the foreground white, the letter
  // procedures leave the legend colours in force.
  struct Case {
    int bgc, txc;
    void (*letters)();
  } cases[] = {
      {0, 4, DOHEBLETERS}, {0, 14, DOENGLETERS}, {1, 14, DOHEBLETERS}, {3, 0, DOENGLETERS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "BGC " << c.bgc << " TXC " << c.txc);
    Restart();
    YELOW();
    KEYBOARD();
    BGC = static_cast<Integer>(c.bgc);
    TXC = static_cast<Integer>(c.txc);
    DONUMBERS();
    EXPECT_EQ(con().TextAttr(), Steady(15, c.bgc));
    c.letters();
    EXPECT_EQ(con().TextAttr(), Steady(c.txc, c.bgc));
    for (int line = 1; line <= 4; ++line)
      for (int m = 1; m <= 10; ++m)
        ASSERT_EQ(AttrAt(5 * m + 2 * line - 1, 3 * line + 3), Steady(c.txc, c.bgc))
            << line << "," << m;
    // The boxes keep the colour they were drawn in.
    EXPECT_EQ(AttrAt(4, 5), Steady(14));
  }
}

TEST_F(DiagramTest, LegendsAreThoseOfTheLegendVectors) {
  // The legend of key (LINE, MAKAS) at its legend cell is entry (LINE-1)*10+MAKAS
  // of the layout's vector, for all forty keys.
  struct Case {
    void (*letters)();
    const std::array<PString<1>, 52>* vec;
  } cases[] = {{DOENGLETERS, &LTRVEC}, {DOHEBLETERS, &HLTRVEC}};
  for (const Case& c : cases) {
    Restart();
    KEYBOARD();
    DONUMBERS();
    c.letters();
    for (int line = 1; line <= 4; ++line)
      for (int m = 1; m <= 10; ++m)
        ASSERT_EQ(con().At(5 * m + 2 * line - 1, 3 * line + 3).ch,
                  (*c.vec)[(line - 1) * 10 + m].At(1))
            << line << "," << m;
  }
}

TEST_F(DiagramTest, GomakasRedrawsOnlyTheOutlineOfItsKey) {
  // On the drill's keyboard with the frame line beside it, each key is marked in
  // blinking red: exactly its outline takes the new colour, glyphs stay, the
  // legend inside and every other cell are untouched.
  struct Case {
    int line, makas, x1, y1;
  } cases[] = {
      {1, 1, 4, 7},   {1, 10, 49, 7},  {2, 5, 26, 10}, {3, 7, 38, 13},
      {4, 1, 10, 16}, {4, 10, 55, 16},  // reaches column 59, beside the frame line at 60
      {5, 6, 37, -5}, {5, 11, 62, -5}, {5, 0, 7, -5},  // the space bar; Y1 kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "LINE " << c.line << " MAKAS " << c.makas);
    Restart();
    MISG19X60();
    DrillKeyboard(DOHEBLETERS);
    Console before = con();
    TextColor(132);
    LINE = static_cast<Integer>(c.line);
    MAKAS = static_cast<Integer>(c.makas);
    Y1 = -5;
    X = 0;
    GOMAKAS();
    EXPECT_EQ(X1, c.x1);
    EXPECT_EQ(Y1, c.y1);
    EXPECT_EQ(X, c.line == 5 ? 57 : 0);
    EXPECT_EQ(con().TextAttr(), Attr::Make(4, 0, true));  // GOMAKAS sets no colour
    Cells outline = c.line == 5 ? SpaceBarOutline() : KeyOutline(c.line, c.makas);
    for (int row = 1; row <= Console::kRows; ++row)
      for (int col = 1; col <= Console::kCols; ++col) {
        const Cell& now = con().At(col, row);
        const Cell& was = before.At(col, row);
        ASSERT_EQ(now.ch, was.ch) << col << "," << row;
        ASSERT_EQ(now.attr, outline.count({col, row}) ? Attr::Make(4, 0, true) : was.attr)
            << col << "," << row;
      }
  }
}

TEST_F(DiagramTest, GomakasEdgeCases) {
  NORCLR();
  YELOW();
  KEYBOARD();
  DONUMBERS();
  DOENGLETERS();

  // Marked twice, the last colour stays; the legend keeps its own colour.
  TextColor(132);
  LINE = 2;
  MAKAS = 3;
  GOMAKAS();
  YELOW();
  GOMAKAS();
  for (auto [x, y] : KeyOutline(2, 3)) ASSERT_EQ(AttrAt(x, y), Steady(14)) << x << "," << y;
  EXPECT_EQ(con().At(18, 9).ch, 'E');
  EXPECT_EQ(AttrAt(18, 9), Steady(4));

  // A row outside 1..5 keeps the Y1 of the box drawn before: LINE 0 and MAKAS 4
  // give a box at columns 17-21 on rows 8-10.
  WHITE();
  LINE = 0;
  MAKAS = 4;
  GOMAKAS();
  EXPECT_EQ(X1, 17);
  EXPECT_EQ(Y1, 10);
  EXPECT_EQ(test::CellsText(con(), 17, 8, 5), "┌───┐");
  EXPECT_EQ(test::CellsText(con(), 17, 10, 5), "└───┘");
  EXPECT_EQ(con().At(17, 9).ch, 0xB3);
  EXPECT_EQ(con().At(21, 9).ch, 0xB3);
  EXPECT_EQ(AttrAt(17, 8), Steady(15));

  // The space bar redrawn after BORDER rubs the thumbs' name out.
  BORDER();
  EXPECT_EQ(test::CellsText(con(), 31, 17, 7), "םילדוגא");
  WHITE();
  LINE = 5;
  MAKAS = 11;
  GOMAKAS();
  EXPECT_EQ(test::CellsText(con(), 13, 17, 45), "┌" + Repeat("─", 43) + "┐");
  for (int x = 31; x <= 37; ++x) ASSERT_EQ(AttrAt(x, 17), Steady(15)) << x;
}

TEST_F(DiagramTest, HomeKeysBlinkRedOnPage388) {
  PageKeyboard(DOENGLETERS);
  TextColor(132);
  LINE = 3;
  for (int m : {1, 2, 3, 4, 7, 8, 9, 10}) {
    MAKAS = static_cast<Integer>(m);
    GOMAKAS();
  }
  for (int m = 1; m <= 10; ++m) {
    uint8_t expected = (m == 5 || m == 6) ? Steady(15) : Attr::Make(4, 0, true);
    for (auto [x, y] : KeyOutline(3, m))
      ASSERT_EQ(AttrAt(x, y), expected) << m << ": " << x << "," << y;
    ASSERT_EQ(AttrAt(5 * m + 5, 12), Steady(14)) << "legend " << m;  // steady yellow inside
  }
  EXPECT_EQ(AttrAt(4, 5), Steady(15));  // the other rows as drawn
}

TEST_F(DiagramTest, DrawsOverWhatIsThere) {
  // Later writes win: KEYBOARD over BORDER's red boxes paints them in the colour
  // in force again, but the names on row 4 stay.
  KEYBOARD();
  BORDER();
  WHITE();
  KEYBOARD();
  for (auto [x, y] : KeyOutline(1, 1)) ASSERT_EQ(AttrAt(x, y), Steady(15));
  EXPECT_EQ(test::CellsText(con(), 6, 4, 3), "תרז");
  // The frame line stands beside the keys: the box of key 10 of row 4 ends at
  // column 59, the frame's vertical line is column 60.
  MISG19X60();
  EXPECT_EQ(test::CellsText(con(), 55, 14, 6), "┌───┐║");
  EXPECT_EQ(test::CellsText(con(), 1, 19, 3), " ══");
  EXPECT_EQ(test::CellsText(con(), 59, 19, 2), "═╝");
}

TEST_F(DiagramTest, GlobalsLeftByEachProcedure) {
  // Every counter and key variable starts at a value of its own; `kept` means the
  // procedure leaves the variable as it found it. The colour is the attribute in
  // force afterwards, starting from cyan on green with the legend colours of
  // start-up (red on black); the hands are drawn from row 13.
  constexpr int kept = 1000;
  struct Case {
    const char* name;
    void (*proc)();
    int line_in, makas_in, x1_in, y1_in;
    int x, n, i, j, x1, y1, strt, line, makas;
    uint8_t attr;
  } cases[] = {
      //                          LINE MAKAS  X1  Y1 |   X     N     I     J    X1    Y1  STRT  LINE
      //                          MAKAS
      {"DOMAKAS", DOMAKAS, 2, 3, 20, 10, kept, kept, kept, kept, kept, kept, kept, kept, kept,
       Steady(3, 2)},
      {"SPCMKS", SPCMKS, 2, 3, 20, 10, 57, kept, kept, kept, kept, kept, kept, kept, kept,
       Steady(3, 2)},
      {"KEYBOARD", KEYBOARD, 2, 3, 20, 10, 57, kept, 9, 4, 7, 16, -1, kept, kept, Steady(3, 2)},
      {"GOMAKAS row 2", GOMAKAS, 2, 3, 20, 20, kept, kept, kept, kept, 16, 10, kept, kept, kept,
       Steady(3, 2)},
      {"GOMAKAS row 4", GOMAKAS, 4, 10, 20, 20, kept, kept, kept, kept, 55, 16, kept, kept, kept,
       Steady(3, 2)},
      {"GOMAKAS space", GOMAKAS, 5, 6, 20, 20, 57, kept, kept, kept, 37, kept, kept, kept, kept,
       Steady(3, 2)},
      {"DONUMBERS", DONUMBERS, 2, 3, 20, 10, 51, 58, kept, kept, kept, kept, kept, kept, kept,
       Steady(15, 0)},
      {"DOENGLETERS", DOENGLETERS, 2, 3, 20, 10, kept, kept, kept, kept, kept, kept, kept, kept,
       kept, Steady(4, 0)},
      {"DOHEBLETERS", DOHEBLETERS, 2, 3, 20, 10, kept, kept, kept, kept, kept, kept, kept, kept,
       kept, Steady(4, 0)},
      {"BORDER", BORDER, 2, 3, 20, 10, kept, kept, kept, kept, 45, 16, kept, 4, 8, Steady(4, 2)},
      {"MISG19X60", MISG19X60, 2, 3, 20, 10, kept, kept, 19, kept, kept, kept, kept, kept, kept,
       Steady(15, 0)},
      {"DOHANDS", DOHANDS, 2, 3, 20, 10, kept, kept, 10, kept, kept, kept, kept, kept, kept,
       Steady(15, 2)},
      {"FINGNAMES", FINGNAMES, 2, 3, 20, 10, kept, kept, kept, kept, kept, kept, kept, kept, kept,
       Steady(4, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    BGC = 0;
    TXC = 4;
    Y = 13;
    TextColor(3);
    TextBackground(2);
    X = -11, N = -12, I = -13, J = -14, STRT = -15;
    LINE = static_cast<Integer>(c.line_in);
    MAKAS = static_cast<Integer>(c.makas_in);
    X1 = static_cast<Integer>(c.x1_in);
    Y1 = static_cast<Integer>(c.y1_in);
    c.proc();
    auto expect = [](int want, int was) { return want == kept ? was : want; };
    EXPECT_EQ(X, expect(c.x, -11));
    EXPECT_EQ(N, expect(c.n, -12));
    EXPECT_EQ(I, expect(c.i, -13));
    EXPECT_EQ(J, expect(c.j, -14));
    EXPECT_EQ(X1, expect(c.x1, c.x1_in));
    EXPECT_EQ(Y1, expect(c.y1, c.y1_in));
    EXPECT_EQ(STRT, expect(c.strt, -15));
    EXPECT_EQ(LINE, expect(c.line, c.line_in));
    EXPECT_EQ(MAKAS, expect(c.makas, c.makas_in));
    EXPECT_EQ(Y, 13);
    EXPECT_EQ(con().TextAttr(), c.attr);
  }
}

}  // namespace
}  // namespace dk
