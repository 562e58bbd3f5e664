// READTXDATA on small lesson files: where each record lands, its colour, the
// edges of a record (empty, full, over-long length byte, odd rows), and reads
// beyond the end of the file, down to the run-time error on the way back to the
// menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "course/helpers.hpp"
#include "lessons/textfile.hpp"
#include "machine/files.hpp"
#include "shell/menus.hpp"
#include "support/course_fixture.hpp"
#include "varbl.hpp"

namespace dk {
namespace {

using test::CellsText;
using test::Record;

constexpr uint8_t kFillAttr = Attr::Make(7, 1, false);  // light gray on blue

class TextFileTest : public test::CourseTest {
 protected:
  // Every cell a '.' on blue, so that untouched cells can be told apart.
  void FillScreen() {
    for (int r = 1; r <= Console::kRows; ++r)
      for (int c = 1; c <= Console::kCols; ++c) con().MutableAt(c, r) = Cell{'.', kFillAttr};
  }
  void Show(int first, int last) {
    J = static_cast<Integer>(first);
    K = static_cast<Integer>(last);
    READTXDATA();
  }
  std::string Cells(int col, int row, int len) { return CellsText(con(), col, row, len); }
  std::string Dots(int n) { return std::string(static_cast<std::size_t>(n), '.'); }
};

TEST_F(TextFileTest, EachRecordAtColumn5OfItsOwnRowInRecordOrder) {
  // Rows need not follow the record order; a later record on the same row
  // overwrites the earlier one from column 5 on. Record 0 is not asked for.
  OpenBtDat({{2, "zero"}, {7, "first"}, {3, "second line"}, {20, "third"}, {7, "4th"}});
  FillScreen();
  I = 99;
  Show(1, 4);
  EXPECT_EQ(Cells(1, 7, 10), "....4thst.");
  EXPECT_EQ(Cells(1, 3, 16), "....second line.");
  EXPECT_EQ(Cells(1, 20, 10), "....third.");
  EXPECT_EQ(Cells(1, 2, 10), Dots(10));
  EXPECT_EQ(I, 4);
  EXPECT_EQ(TXTREC5.LN, 7);
  EXPECT_EQ(TXTREC5.TX.View(), "4th");
  EXPECT_EQ(con().CursorCol(), 8);  // just after the last line written
  EXPECT_EQ(con().CursorRow(), 7);
  EXPECT_EQ(TC, 15);
  EXPECT_EQ(IOResult(), 0);
}

TEST_F(TextFileTest, ColourIsTcOnTheBackgroundInForce) {
  struct Case {
    int tc;
    int bg;  // background in force before the call
  } cases[] = {{14, 0}, {15, 0}, {4, 0}, {14, 4}, {1, 7}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "TC " << k.tc << " on " << k.bg);
    Restart();
    OpenBtDat({{0, ""}, {5, "abc"}});
    TextColor(13);
    TextBackground(k.bg);
    TC = static_cast<Integer>(k.tc);
    Show(1, 1);
    for (int c = 5; c <= 7; ++c) EXPECT_EQ(con().At(c, 5).attr, Attr::Make(k.tc, k.bg, false));
    // The foreground stays as TC was; only TC itself goes back to white.
    EXPECT_EQ(con().TextAttr(), Attr::Make(k.tc, k.bg, false));
    EXPECT_EQ(TC, 15);
  }
}

TEST_F(TextFileTest, FirstBlockSinceStartUpIsYellowLaterOnesWhite) {
  OpenBtDat({{0, ""}, {4, "one"}, {5, "two"}, {6, "six"}});
  NORCLR();
  ASSERT_EQ(TC, 14);  // start-up value
  Show(1, 1);
  Show(2, 2);
  Show(3, 3);
  EXPECT_EQ(Attr::Fg(con().At(5, 4).attr), 14);
  EXPECT_EQ(Attr::Fg(con().At(5, 5).attr), 15);
  EXPECT_EQ(Attr::Fg(con().At(5, 6).attr), 15);
}

TEST_F(TextFileTest, EmptyAndSingleRuns) {
  struct Case {
    const char* name;
    int first, last;
    std::vector<int> shown_rows;  // rows where a record's text appears
    int i_after;
  } cases[] = {
      {"J > K reads nothing", 3, 2, {}, 99},
      {"J > K by far", 30000, -5, {}, 99},
      {"J = K shows exactly one", 2, 2, {12}, 2},
      {"record 0 can be shown", 0, 0, {10}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Restart();
    OpenBtDat({{10, "r0"}, {11, "r1"}, {12, "r2"}, {13, "r3"}});
    FillScreen();
    TXTREC5.LN = 42;
    I = 99;
    TC = 4;
    Show(k.first, k.last);
    for (int row = 10; row <= 13; ++row) {
      bool shown = std::find(k.shown_rows.begin(), k.shown_rows.end(), row) != k.shown_rows.end();
      EXPECT_EQ(Cells(5, row, 2), shown ? "r" + std::to_string(row - 10) : Dots(2)) << row;
    }
    EXPECT_EQ(I, k.i_after);
    if (k.shown_rows.empty()) {
      EXPECT_EQ(TXTREC5.LN, 42);  // nothing read
    }
    // The colour is applied and TC reset even when nothing is read.
    EXPECT_EQ(Attr::Fg(con().TextAttr()), 4);
    EXPECT_EQ(TC, 15);
  }
}

TEST_F(TextFileTest, LineLengths) {
  std::string full;
  for (int n = 0; n < 72; ++n) full += static_cast<char>('a' + n % 26);
  struct Case {
    const char* name;
    Record rec;
    std::string shown;  // from column 5
  } cases[] = {
      {"empty line", {6, "", 0}, ""},
      {"72 characters: columns 5 to 76", {6, full}, full},
      {"length byte below the text", {6, "abcdef", 3}, "abc"},
      {"length byte 73 keeps the 72 there are", {6, full, 73}, full},
      {"length byte 200 keeps the 72 there are", {6, full, 200}, full},
      {"length byte 255", {6, full, 255}, full},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Restart();
    // The record after it in the file holds text that must never show.
    OpenBtDat({{0, ""}, k.rec, {0x4e4e, "NEXTRECORD"}});
    FillScreen();
    Show(1, 1);
    int n = static_cast<int>(k.shown.size());
    EXPECT_EQ(Cells(5, 6, n), k.shown);
    EXPECT_EQ(Cells(1, 6, 4), Dots(4));
    EXPECT_EQ(Cells(5 + n, 6, 76 - n), Dots(76 - n));  // no more than the line
    EXPECT_EQ(Cells(1, 7, 80), Dots(80));              // no wrap into the next row
    EXPECT_EQ(con().CursorCol(), 5 + n);
    EXPECT_EQ(con().CursorRow(), 6);
    EXPECT_EQ(TXTREC5.TX.Length(), n);
  }
}

TEST_F(TextFileTest, RowIsTheLowByteOfLnAndRowsOffTheScreenAreIgnored) {
  struct Case {
    int16_t ln;
    int row;  // 0: positioning ignored, the line follows the previous one
  } cases[] = {{2, 2}, {23, 23}, {25, 25}, {258, 2}, {263, 7},    {-253, 3},
               {0, 0}, {26, 0},  {256, 0}, {-1, 0},  {-32768, 0}, {1000, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "LN " << k.ln);
    Restart();
    OpenBtDat({{0, ""}, {10, "abc"}, {k.ln, "XY"}});
    FillScreen();
    Show(1, 2);
    if (k.row != 0) {
      EXPECT_EQ(Cells(1, k.row, 7), "....XY.");
      EXPECT_EQ(Cells(5, 10, 4), k.row == 10 ? "XYc." : "abc.");
    } else {
      EXPECT_EQ(Cells(1, 10, 10), "....abcXY.");  // from where the cursor stood
    }
    EXPECT_EQ(IOResult(), 0);
  }
}

TEST_F(TextFileTest, RecordsBeyondTheEndLeaveError100PendingAndSilenceText) {
  struct Case {
    const char* name;
    int extra_bytes;  // a short last record after five full ones
    int first, last;
    std::vector<int> shown;  // records that appear (record n at row 10 + n)
  } cases[] = {
      {"run crossing the end", 0, 3, 7, {3, 4}},
      {"run wholly beyond the end", 0, 6, 8, {}},
      {"short last record", 30, 3, 5, {3, 4}},
      {"K the largest integer", 0, 32766, 32767, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Restart();
    std::vector<Record> recs;
    for (int n = 0; n < 5; ++n)
      recs.push_back({static_cast<int16_t>(10 + n), "rec" + std::to_string(n)});
    test::WriteBtDat(dir / "BT.DAT", recs);
    if (k.extra_bytes > 0) {
      std::ofstream out(dir / "BT.DAT", std::ios::binary | std::ios::app);
      std::string tail(static_cast<std::size_t>(k.extra_bytes), '\0');
      tail[0] = 15;  // row 15 ...
      tail[2] = 4;   // ... "rec5"
      tail.replace(3, 4, "rec5");
      out << tail;
    }
    Assign(TXTFILE5, "BT.DAT", TXT5::kSize);
    Reset(TXTFILE5);
    ASSERT_EQ(IOResult(), 0);
    FillScreen();
    Show(k.first, k.last);
    for (int n = 0; n <= 8; ++n) {
      bool shown = std::find(k.shown.begin(), k.shown.end(), n) != k.shown.end();
      EXPECT_EQ(Cells(5, 10 + n, 4), shown ? "rec" + std::to_string(n) : Dots(4)) << n;
    }
    EXPECT_EQ(IOResult(), 100);
    EXPECT_EQ(I, k.last);
    // A failed read leaves the record buffer as the last good read left it.
    EXPECT_EQ(TXTREC5.TX.View(), k.shown.empty() ? "" : "rec" + std::to_string(k.shown.back()));
    if (!k.shown.empty()) {
      EXPECT_EQ(con().CursorCol(), 5);
      EXPECT_EQ(con().CursorRow(), 10 + k.shown.back());
    }
    EXPECT_EQ(TC, 15);
    // While the error is pending later text stays blank; positioning still works.
    GotoXY(30, 2);
    Write("later");
    EXPECT_EQ(Cells(30, 2, 5), Dots(5));
    EXPECT_EQ(con().CursorCol(), 30);
    Show(0, 1);
    EXPECT_EQ(Cells(5, 10, 4),
              std::find(k.shown.begin(), k.shown.end(), 0) != k.shown.end() ? "rec0" : Dots(4));
  }
}

// Language menu 5 starts the chapter whose first page (412) reads records 107 to
// 109, the last ones the course reads; End there returns to the menu.
TEST_F(TextFileTest, LessonFileOneRecordShortStopsWithError100BackAtTheMenu) {
  struct Case {
    int records;
    int exit_code;
  } cases[] = {{110, 0}, {109, 100}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.records << " records");
    Restart();
    test::WriteBtDat(dir / "BT.DAT", test::NumberedRecords(k.records));
    std::vector<Console> at_page;  // the screen while page 412 waits
    keys.on_wait = [&] {
      if (PGNM == 412) at_page.push_back(con());
    };
    keys.Press("25");
    keys.End();
    keys.Press("9");
    int code = -1;
    try {
      code = RunProgram();
    } catch (const ProgramStop& s) {
      code = s.exit_code;
      EXPECT_EQ(s.message, "Runtime error 100");
    }
    EXPECT_EQ(code, k.exit_code);
    ASSERT_EQ(at_page.size(), 1u);
    const Console& page = at_page[0];
    // Record n reads "R<n>" on row 2 + n % 22: 107 on row 21, 108 on 22, 109 on 23.
    EXPECT_EQ(CellsText(page, 5, 21, 4), "R107");
    EXPECT_EQ(CellsText(page, 5, 22, 4), "R108");
    if (k.records == 110) {
      EXPECT_EQ(CellsText(page, 5, 23, 4), "R109");
      EXPECT_EQ(CellsText(page, 60, 24, 4), "PgDn");  // the prompt shows
    } else {
      EXPECT_EQ(CellsText(page, 5, 23, 4), "    ");                 // the missing line
      EXPECT_EQ(CellsText(page, 8, 24, 66), std::string(66, ' '));  // the prompt is silenced too
      EXPECT_EQ(keys.KeysLeft(), 1u);  // stopped before the menu read its key
      // The menu background was cleared red, its banner never written.
      EXPECT_EQ(Attr::Bg(con().At(5, 20).attr), 4);
      EXPECT_EQ(CellsText(con(), 30, 1, 12), std::string(12, ' '));
    }
  }
}

}  // namespace
}  // namespace dk
