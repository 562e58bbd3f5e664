// The text page frame and the two prompts: the frame's cells and colours, the
// caption, the prompt legends and the cursor, every key decision, and the
// clearing of the text area with the default, a narrowed and a rejected
// rectangle.
#include <gtest/gtest.h>

#include <optional>

#include "console/cp862.hpp"
#include "lessons/frame.hpp"
#include "support/course_fixture.hpp"
#include "varbl.hpp"

namespace dk {
namespace {

using test::CellsText;

constexpr uint8_t kFillAttr = Attr::Make(14, 1, false);  // yellow on blue
constexpr uint8_t kBar = Attr::Make(0, 4, false);        // black on red
constexpr uint8_t kShade = Attr::Make(14, 0, false);     // the border: yellow on black
constexpr uint8_t kNormal = Attr::Make(15, 0, false);    // white on black

// The screen texts as they stand on the screen, UTF-8.
const std::string kPagePrompt = "║   ║  האיציל - End ║  םדוקה ףדל - PgUp ║ אבה ףדל - PgDn  ║  :שקה";
const std::string kDrillPrompt =
    "║   ║  האיציל End   ליגרתה לע הרזחל PgUp   אבה ליגרתל PgDn   :שקה";
const std::string kCaption25 = "1 המר - םישקמ רותיא לוגרת";
const std::string kCaption21 = "   תרוויע הדלקה דומיל";

bool InTitleOrPromptBar(int c, int r) { return (r == 1 || r == 24) && c >= 8 && c <= 73; }
bool OnBorder(int c, int r) {
  if (r > 24) return false;
  return c == 1 || c == 80 || ((r == 1 || r == 24) && !InTitleOrPromptBar(c, r));
}

class FrameTest : public test::CourseTest {
 protected:
  void FillScreen(uint8_t ch = 'x', uint8_t attr = kFillAttr) {
    for (int r = 1; r <= Console::kRows; ++r)
      for (int c = 1; c <= Console::kCols; ++c) con().MutableAt(c, r) = Cell{ch, attr};
  }
  // Runs one prompt with one key stroke; keeps the screen seen while it waited.
  void Prompt(void (*prompt)(), const std::string& stroke) {
    keys.Type(stroke);
    keys.on_wait = [this] { waiting = con(); };
    prompt();
  }
  void ExpectWholeWindowAndDefaults() {
    EXPECT_EQ(con().WinX1(), 1);
    EXPECT_EQ(con().WinY1(), 1);
    EXPECT_EQ(con().WinX2(), 80);
    EXPECT_EQ(con().WinY2(), 25);
    EXPECT_EQ(con().CursorCol(), 1);
    EXPECT_EQ(con().CursorRow(), 1);
    EXPECT_EQ(con().TextAttr(), kNormal);
    EXPECT_EQ(SC, 2);
    EXPECT_EQ(SL, 2);
    EXPECT_EQ(EC, 79);
    EXPECT_EQ(EL, 23);
  }
  std::optional<Console> waiting;
};

TEST_F(FrameTest, WholeFrameWithThePagePromptMatchesGolden) {
  CPTNAME = "1 המר - םישקמ רותיא לוגרת"_cp;
  NEWTXPAGE();
  EXPECT_EQ(I, 24);
  EXPECT_EQ(con().TextAttr(), kNormal);
  Prompt(TXCONT, std::string("\0O", 2));
  ASSERT_TRUE(waiting);
  std::string screen = test::ScreenText(*waiting);
  std::string golden = test::ReadGolden("frame_page_prompt.txt");
  if (screen != golden) test::WriteActual("frame_page_prompt.txt", screen);
  EXPECT_EQ(screen, golden) << test::SideBySide(golden, screen);
  // The colours of the frame, the bars and the caption.
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      uint8_t a = waiting->At(c, r).attr;
      if (InTitleOrPromptBar(c, r)) {
        EXPECT_EQ(a, kBar) << c << "," << r;
      } else if (OnBorder(c, r)) {
        EXPECT_EQ(a, kShade) << c << "," << r;
      }
    }
  // The cursor waits inside the prompt's little box.
  EXPECT_EQ(waiting->CursorCol(), 10);
  EXPECT_EQ(waiting->CursorRow(), 24);
}

TEST_F(FrameTest, NewPageDrawsOnlyTheFrameAndNeverScrolls) {
  FillScreen();
  CPTNAME = "1 המר - םישקמ רותיא לוגרת"_cp;
  NEWTXPAGE();
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      const Cell& cell = con().At(c, r);
      if (InTitleOrPromptBar(c, r)) {
        EXPECT_EQ(cell.attr, kBar) << c << "," << r;
      } else if (OnBorder(c, r)) {
        EXPECT_EQ(cell, (Cell{0xB0, kShade})) << c << "," << r;
      } else {
        EXPECT_EQ(cell, (Cell{'x', kFillAttr})) << c << "," << r;  // text area and row 25
      }
    }
  EXPECT_EQ(CellsText(con(), 8, 24, 66), std::string(66, ' '));  // the prompt bar blank
  EXPECT_EQ(CellsText(con(), 8, 1, 11), std::string(11, ' '));
  EXPECT_EQ(CellsText(con(), 19, 1, 25), kCaption25);
  EXPECT_EQ(CellsText(con(), 44, 1, 30), " : קרפ    ║                   ");
}

TEST_F(FrameTest, CaptionIsWrittenOverTheOldOne) {
  // A shorter caption leaves the end of a longer one unless the title bar is
  // drawn again first.
  CPTNAME = "1 המר - םישקמ רותיא לוגרת"_cp;
  NEWTXPAGE();
  CPTNAME = "   תרוויע הדלקה דומיל"_cp;
  NEXTTXPAGE();
  EXPECT_EQ(CellsText(con(), 19, 1, 21), kCaption21);
  // Columns 40 to 43 keep the old caption's last four letters (two UTF-8 bytes each).
  EXPECT_EQ(CellsText(con(), 40, 1, 4), kCaption25.substr(kCaption25.size() - 4 * 2));
  for (int c = 19; c <= 43; ++c) EXPECT_EQ(con().At(c, 1).attr, kBar) << c;
  EXPECT_EQ(con().TextAttr(), kNormal);
  NEWTXPAGE();
  EXPECT_EQ(CellsText(con(), 19, 1, 25), kCaption21 + "    ");
}

TEST_F(FrameTest, BlankPromptBar) {
  FillScreen();
  TextColor(9);
  CLNLASTLINE();
  for (int c = 1; c <= 80; ++c) {
    const Cell& cell = con().At(c, 24);
    if (c >= 8 && c <= 73) {
      EXPECT_EQ(cell.ch, ' ') << c;
      EXPECT_EQ(Attr::Bg(cell.attr), 4) << c;
    } else {
      EXPECT_EQ(cell, (Cell{'x', kFillAttr})) << c;
    }
  }
  EXPECT_EQ(CellsText(con(), 1, 23, 80), std::string(80, 'x'));
  EXPECT_EQ(CellsText(con(), 1, 25, 80), std::string(80, 'x'));
  EXPECT_EQ(con().TextAttr(), kNormal);
}

TEST_F(FrameTest, PromptLegendsAndTheWaitingCursor) {
  struct Case {
    const char* name;
    void (*prompt)();
    std::string legend;
    std::vector<int> bars;  // columns of the double bars
  } cases[] = {
      {"page prompt", TXCONT, kPagePrompt, {8, 12, 28, 48, 66}},
      {"drill prompt", EXECCONT, kDrillPrompt, {8, 12}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Restart();
    CPTNAME = "1 המר - םישקמ רותיא לוגרת"_cp;
    NEWTXPAGE();
    Prompt(k.prompt, "x");
    ASSERT_TRUE(waiting);
    EXPECT_EQ(CellsText(*waiting, 8, 24, 65), k.legend);
    for (int c : k.bars) EXPECT_EQ(CellsText(*waiting, c, 24, 1), "║") << c;
    EXPECT_EQ(CellsText(*waiting, 69, 24, 4), ":שקה");
    EXPECT_EQ(CellsText(*waiting, 73, 24, 1), " ");
    for (int c = 8; c <= 73; ++c) EXPECT_EQ(waiting->At(c, 24).attr, kBar) << c;
    EXPECT_EQ(waiting->CursorCol(), 10);
    EXPECT_EQ(waiting->CursorRow(), 24);
    // The legend stays after the key; the text area is cleared.
    EXPECT_EQ(CellsText(con(), 8, 24, 65), k.legend);
    EXPECT_TRUE(keys.events.empty());  // the prompts sound no tone
  }
}

TEST_F(FrameTest, EveryKeyDecisionOfBothPrompts) {
  const std::string pgdn("\0Q", 2), pgup("\0I", 2), end("\0O", 2), home("\0G", 2);
  struct Case {
    const char* name;
    std::string stroke;
    int text_step;   // PGNM change at the page prompt; 99: leaves (PGNM = 0)
    int drill_step;  // the same at the drill prompt
    int swout;
  } cases[] = {
      {"PgDn", pgdn, 1, 1, 0},
      {"digit 3", "3", 1, 1, 0},
      {"capital Q", "Q", 1, 1, 0},
      {"Enter", "\r", 1, 99, 0},
      {"Space", " ", 1, 99, 0},
      {"PgUp", pgup, -1, 0, 0},
      {"digit 9", "9", -1, 0, 0},
      {"capital I", "I", -1, 0, 0},
      {"End", end, 99, 99, 0},
      {"Esc", "\x1b", 99, 99, 1},
      {"lowercase q", "q", 99, 99, 0},
      {"lowercase i", "i", 99, 99, 0},
      {"Home", home, 99, 99, 0},
      {"another digit", "4", 99, 99, 0},
      {"a letter", "a", 99, 99, 0},
      {"a Hebrew letter", "\x99", 99, 99, 0},
      {"Line feed", "\n", 99, 99, 0},
      {"two typed ahead: the second counts", "x3", 1, 1, 0},
      {"Esc then 9 typed ahead",
       "\x1b"
       "9",
       -1, 0, 1},
  };
  struct PromptCase {
    const char* name;
    void (*proc)();
    int page;
  } prompts[] = {{"page prompt", TXCONT, 390}, {"drill prompt", EXECCONT, 395}};
  for (const PromptCase& p : prompts) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << p.name << ": " << k.name);
      Restart();
      CPTNAME = "1 המר - םישקמ רותיא לוגרת"_cp;
      NEWTXPAGE();
      PGNM = static_cast<Integer>(p.page);
      int step = p.proc == TXCONT ? k.text_step : k.drill_step;
      Prompt(p.proc, k.stroke);
      EXPECT_EQ(PGNM, step == 99 ? 0 : p.page + step);
      EXPECT_EQ(SWOUT, k.swout);
      EXPECT_EQ(keys.KeysLeft(), 0u);
      ExpectWholeWindowAndDefaults();
    }
  }
}

TEST_F(FrameTest, ClearingWipesTheRectangleOrTheWholeScreenWhenItIsRejected) {
  struct Case {
    const char* name;
    int sc, sl, ec, el;
    bool rejected;
  } cases[] = {
      {"the text area", 2, 2, 79, 23, false},
      {"rows 9 to 23 only", 2, 9, 79, 23, false},
      {"a small rectangle", 10, 5, 40, 12, false},
      {"one cell", 30, 7, 30, 7, false},
      {"the whole screen", 1, 1, 80, 25, false},
      {"column 0", 0, 2, 79, 23, true},
      {"past column 80", 2, 2, 81, 23, true},
      {"past row 25", 2, 2, 79, 26, true},
      {"empty: columns reversed", 40, 2, 39, 23, true},
      {"empty: rows reversed", 2, 10, 79, 9, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Restart();
    FillScreen();
    SC = static_cast<Integer>(k.sc);
    SL = static_cast<Integer>(k.sl);
    EC = static_cast<Integer>(k.ec);
    EL = static_cast<Integer>(k.el);
    CLNTXWINDOW();
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        bool inside = k.rejected || (c >= k.sc && c <= k.ec && r >= k.sl && r <= k.el);
        EXPECT_EQ(con().At(c, r), inside ? (Cell{' ', kNormal}) : (Cell{'x', kFillAttr}))
            << c << "," << r;
      }
    ExpectWholeWindowAndDefaults();
    // The narrowed rectangle is used once: the next clearing is the text area.
    FillScreen();
    CLNTXWINDOW();
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        bool inside = c >= 2 && c <= 79 && r >= 2 && r <= 23;
        EXPECT_EQ(con().At(c, r).ch, inside ? ' ' : 'x') << c << "," << r;
      }
  }
}

TEST_F(FrameTest, PromptClearsTheTextAreaAndKeepsTheFrame) {
  struct Case {
    int sl;
    int first_cleared_row;
  } cases[] = {{2, 2}, {9, 9}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "SL " << k.sl);
    Restart();
    FillScreen();
    CPTNAME = "1 המר - םישקמ רותיא לוגרת"_cp;
    NEWTXPAGE();
    Console before = con();
    SL = static_cast<Integer>(k.sl);
    PGNM = 390;
    Prompt(TXCONT, std::string("\0Q", 2));
    EXPECT_EQ(PGNM, 391);
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        const Cell& cell = con().At(c, r);
        bool text_area = c >= 2 && c <= 79 && r >= 2 && r <= 23;
        if (text_area && r >= k.first_cleared_row) {
          EXPECT_EQ(cell, (Cell{' ', kNormal})) << c << "," << r;
        } else if (r != 24 || c < 8 || c > 72) {  // all but the legend is as it was
          EXPECT_EQ(cell, before.At(c, r)) << c << "," << r;
        }
      }
    EXPECT_EQ(CellsText(con(), 8, 24, 65), kPagePrompt);
  }
}

}  // namespace
}  // namespace dk
