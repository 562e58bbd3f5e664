// The emulated console: cells, windows, colours and blink, control bytes,
// wrapping and scrolling, number formats and the pending I/O error.
#include <gtest/gtest.h>

#include "console/console.hpp"
#include "console/cp862.hpp"
#include "support/script_platform.hpp"

namespace dk {
namespace {

using test::CellsText;
using test::RowText;

TEST(Console, StartsYellowOnBlackWithWholeScreenWindow) {
  Console c;
  EXPECT_EQ(c.TextAttr(), Attr::Make(14, 0, false));
  c.Write("AB");
  EXPECT_EQ(c.At(1, 1).ch, 'A');
  EXPECT_EQ(c.At(2, 1).attr, Attr::Make(14, 0, false));
  EXPECT_EQ(c.WhereX(), 3);
  EXPECT_EQ(c.WhereY(), 1);
}

TEST(Console, ColoursAndBlink) {
  Console c;
  c.TextBackground(15);  // light gray, not white
  EXPECT_EQ(Attr::Bg(c.TextAttr()), 7);
  c.TextColor(132);  // blinking red
  EXPECT_EQ(Attr::Fg(c.TextAttr()), 4);
  EXPECT_TRUE(Attr::Blink(c.TextAttr()));
  c.TextColor(4);  // stops the blinking
  EXPECT_FALSE(Attr::Blink(c.TextAttr()));
  c.TextColor(143);
  EXPECT_EQ(c.TextAttr(), Attr::Make(15, 7, true));
  c.TextColor(128);  // blinking black
  EXPECT_EQ(c.TextAttr(), Attr::Make(0, 7, true));
  c.TextColor(16);
  EXPECT_EQ(c.TextAttr(), Attr::Make(0, 7, true));
  c.TextBackground(4);  // foreground and blink unchanged
  EXPECT_EQ(c.TextAttr(), Attr::Make(0, 4, true));
}

TEST(Console, WindowAndGotoXY) {
  Console c;
  c.Window(2, 2, 79, 23);
  EXPECT_EQ(c.CursorCol(), 2);
  EXPECT_EQ(c.CursorRow(), 2);
  c.GotoXY(5, 3);
  EXPECT_EQ(c.CursorCol(), 6);
  EXPECT_EQ(c.CursorRow(), 4);
  c.GotoXY(10, 24);  // below the window: ignored
  EXPECT_EQ(c.CursorCol(), 6);
  EXPECT_EQ(c.CursorRow(), 4);
  c.GotoXY(0, 1);
  c.GotoXY(79, 1);
  EXPECT_EQ(c.CursorCol(), 6);
  c.GotoXY(78, 22);  // bottom-right of the window
  EXPECT_EQ(c.CursorCol(), 79);
  EXPECT_EQ(c.CursorRow(), 23);
}

TEST(Console, RejectedWindowsLeaveTheOldOne) {
  struct Case {
    int x1, y1, x2, y2;
  } cases[] = {{0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25},
               {1, 1, 80, 26}, {10, 5, 9, 6},  {10, 6, 12, 5}};
  for (auto k : cases) {
    Console c;
    c.Window(2, 2, 79, 23);
    c.Window(k.x1, k.y1, k.x2, k.y2);
    EXPECT_EQ(c.WinX1(), 2);
    EXPECT_EQ(c.WinY2(), 23);
  }
  Console c;
  c.Window(5, 5, 5, 5);  // one cell is a window
  EXPECT_EQ(c.WinX2(), 5);
}

TEST(Console, ClrScrFillsOnlyTheWindowInTheCurrentAttribute) {
  Console c;
  c.TextBackground(4);
  c.ClrScr();
  c.Window(3, 3, 5, 4);
  c.TextBackground(0);
  c.TextColor(15);
  c.GotoXY(2, 2);
  c.ClrScr();
  EXPECT_EQ(c.WhereX(), 1);
  EXPECT_EQ(c.CursorCol(), 3);
  EXPECT_EQ(c.At(3, 3).attr, Attr::Make(15, 0, false));
  EXPECT_EQ(c.At(5, 4).attr, Attr::Make(15, 0, false));
  EXPECT_EQ(c.At(6, 4).attr, Attr::Make(14, 4, false));
  EXPECT_EQ(c.At(3, 5).attr, Attr::Make(14, 4, false));
}

TEST(Console, ControlBytes) {
  Console c;
  int bells = 0;
  c.on_bell = [&] { ++bells; };
  c.Window(10, 5, 30, 10);
  c.Write("AB\x08X");  // backspace then overwrite
  EXPECT_EQ(CellsText(c, 10, 5, 3), "AX ");
  c.Write("\x08\x08\x08\x08");  // never beyond the left edge
  EXPECT_EQ(c.CursorCol(), 10);
  c.Write("CD\nE");  // line feed: next row, same column
  EXPECT_EQ(c.At(12, 6).ch, 'E');
  c.Write("\rF");  // carriage return: first column
  EXPECT_EQ(c.At(10, 6).ch, 'F');
  c.Write("\a");
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(c.At(11, 6).ch, ' ');
  c.Write(std::string_view("\x00\x01\x7f\xff", 4));  // drawn as glyphs
  EXPECT_EQ(c.At(11, 6).ch, 0x00);
  EXPECT_EQ(c.At(14, 6).ch, 0xFF);
}

TEST(Console, WrapsAtTheWindowEdge) {
  Console c;
  c.Window(1, 1, 5, 3);
  c.Write("abcdefg");
  EXPECT_EQ(CellsText(c, 1, 1, 6), "abcde ");
  EXPECT_EQ(CellsText(c, 1, 2, 2), "fg");
  EXPECT_EQ(c.WhereX(), 3);
}

TEST(Console, LastCellOfTheWindowScrollsIt) {
  Console c;
  c.Window(2, 2, 6, 4);
  c.TextBackground(1);
  c.GotoXY(1, 1);
  c.Write("top");
  c.GotoXY(1, 3);
  c.Write("12345");                           // the last character lands in the bottom-right cell
  EXPECT_EQ(CellsText(c, 2, 1, 5), "     ");  // outside the window: untouched
  EXPECT_EQ(CellsText(c, 2, 2, 5), "     ");  // "top" scrolled out
  EXPECT_EQ(CellsText(c, 2, 3, 5), "12345");
  EXPECT_EQ(CellsText(c, 2, 4, 5), "     ");
  EXPECT_EQ(c.At(2, 4).attr, Attr::Make(14, 1, false));  // new row in the current attribute
  EXPECT_EQ(c.WhereX(), 1);
  EXPECT_EQ(c.WhereY(), 3);
  EXPECT_EQ(c.At(7, 3).ch, ' ');
}

TEST(Console, WholeScreenBottomRightScrolls) {
  Console c;
  c.GotoXY(1, 1);
  c.Write("first");
  c.GotoXY(80, 25);
  c.Write("Z");
  EXPECT_EQ(RowText(c, 1).substr(0, 5), "     ");
  EXPECT_EQ(c.At(80, 24).ch, 'Z');
  EXPECT_EQ(c.At(80, 25).ch, ' ');
  // Column 80 of an upper row only moves the cursor down.
  Console d;
  d.GotoXY(80, 1);
  d.Write(static_cast<char>(0xB0));
  EXPECT_EQ(d.CursorRow(), 2);
  EXPECT_EQ(d.At(80, 1).ch, 0xB0);
}

TEST(Console, PendingErrorSilencesWritesOnly) {
  Console c;
  c.SetIOError(100);
  c.GotoXY(5, 5);
  c.TextColor(4);
  c.Write("hidden");
  c.Write('x');
  EXPECT_EQ(c.At(5, 5).ch, ' ');
  EXPECT_EQ(c.CursorCol(), 5);  // positioning still works
  EXPECT_EQ(Attr::Fg(c.TextAttr()), 4);
  c.TextBackground(2);
  c.ClrScr();  // clearing still works
  EXPECT_EQ(c.At(40, 20).attr, Attr::Make(4, 2, false));
  c.ClearIOError();
  c.Write("shown");
  EXPECT_EQ(CellsText(c, 1, 1, 5), "shown");
}

TEST(Console, DirtyRowsTrackChanges) {
  Console c;
  c.TakeDirtyRows();
  c.GotoXY(1, 3);
  c.Write("x");
  EXPECT_EQ(c.TakeDirtyRows(), 1u << 2);
  EXPECT_EQ(c.TakeDirtyRows(), 0u);
  c.GotoXY(10, 10);  // moving the cursor changes no cell
  EXPECT_FALSE(c.Dirty());
}

TEST(NumberFormat, Integers) {
  EXPECT_EQ(Console::FormatInt(5, 0), "5");
  EXPECT_EQ(Console::FormatInt(-12, 0), "-12");
  EXPECT_EQ(Console::FormatInt(7, 3), "  7");
  EXPECT_EQ(Console::FormatInt(1234, 3), "1234");
}

TEST(NumberFormat, FixedRoundsHalfAwayFromZero) {
  struct Case {
    double v;
    int w, d;
    const char* text;
  } cases[] = {
      {92.5, 3, 0, " 93"},      {-2.5, 3, 0, " -3"},    {0.5, 0, 0, "1"},
      {-0.4, 0, 0, "0"},        {2.5, 0, 0, "3"},       {3.5, 0, 0, "4"},
      {90.0, 3, 0, " 90"},      {-50.0, 3, 0, "-50"},   {105.0, 0, 0, "105"},
      {1.25, 6, 1, "   1.3"},   {9.995, 0, 2, "9.99"},  // 9.995 is below the tie
      {99.95, 0, 1, "100.0"},   {-150.0, 3, 0, "-150"}, {0.0, 5, 2, " 0.00"},
      {12.345, 0, 3, "12.345"},
  };
  for (auto k : cases) EXPECT_EQ(Console::FormatReal(k.v, k.w, k.d), k.text) << k.v;
}

TEST(NumberFormat, Exponent) {
  EXPECT_EQ(Console::FormatReal(4700.0, 17), " 4.7000000000E+03");
  EXPECT_EQ(Console::FormatReal(1.0 / 140.0, 17), " 7.1428571429E-03");
  EXPECT_EQ(Console::FormatReal(658000.0 / 140.0, 17), " 4.7000000000E+03");
  EXPECT_EQ(Console::FormatReal(-2.5, 17), "-2.5000000000E+00");
  EXPECT_EQ(Console::FormatReal(0.0, 17), " 0.0000000000E+00");
  EXPECT_EQ(Console::FormatReal(9.99999999999, 17), " 1.0000000000E+01");
  EXPECT_EQ(Console::FormatReal(1e123, 17), " 1.0000000000E+123");
}

TEST(Cp862, LiteralsAndGlyphs) {
  constexpr std::string_view s = "א ת ═║░"_cp;
  EXPECT_EQ(s, std::string_view("\x80 \x9a \xcd\xba\xb0"));
  EXPECT_EQ(Cp862ToUtf8("\x80\x9a\xcd\x10\x1e"),
            "א"
            "ת"
            "═"
            "►"
            "▲");
  EXPECT_EQ(Cp862ToUtf8(std::string_view("\0\xff", 2)), "  ");
  EXPECT_EQ(Utf8ToCp862("שלום, ★"), "\x99\x8c\x85\x8d, \xfe");
  // Every byte but the two blanks survives a round trip through its glyph.
  for (int b = 1; b < 255; ++b) {
    std::string one(1, static_cast<char>(b));
    if (b == 0x20) continue;
    EXPECT_EQ(Utf8ToCp862(Cp862ToUtf8(one)), one) << b;
  }
}

}  // namespace
}  // namespace dk

#include "console/bidi.hpp"
#include "console/utf8.hpp"

namespace dk {
namespace {

TEST(Bidi, LogicalToVisual) {
  // "שלום, world 123!" in a right-to-left paragraph.
  EXPECT_EQ(LogicalUtf8ToVisualCp862("שלום, world 123!", ParagraphDirection::kRightToLeft),
            "!world 123 ,םולש"_cp);
  EXPECT_EQ(LogicalUtf8ToVisualCp862("abc (x)", ParagraphDirection::kLeftToRight), "abc (x)");
  EXPECT_EQ(LogicalUtf8ToVisualCp862("(שלום)", ParagraphDirection::kRightToLeft), "(םולש)"_cp);
  EXPECT_EQ(LogicalUtf8ToVisualCp862("", ParagraphDirection::kRightToLeft), "");
  EXPECT_EQ(LogicalUtf8ToVisualCp862("a★", ParagraphDirection::kLeftToRight), "a\xfe");
}

TEST(Bidi, Utf8Detection) {
  struct Case {
    std::string_view bytes;
    bool utf8;
  } cases[] = {{"plain ascii", false},
               {"שלום", true},
               {"\x99\x8c\x85\x8d", false},
               {"a\xd7", false},
               {"\xc0\x80", false},
               {"\xed\xa0\x80", false},
               {"é", true}};
  for (auto k : cases) EXPECT_EQ(IsUtf8BeyondAscii(k.bytes), k.utf8) << k.bytes;
}

// The edges of each length, and what lies just past them.
TEST(Utf8, StrictDecoding) {
  struct Case {
    std::string_view bytes;
    bool ok;
    std::u32string want;
  } cases[] = {
      {"", true, U""},
      {"a\x7f", true, U"a\x7f"},
      {"\xc2\x80\xdf\xbf", true, U"\x80\x7ff"},
      {"\xe0\xa0\x80\xef\xbf\xbf", true, U"\x800\xffff"},
      {"\xed\x9f\xbf\xee\x80\x80", true, U"\xd7ff\xe000"},  // around the surrogates
      {"\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", true, U"\x10000\x10ffff"},
      {"ש", true, U"ש"},
      {"\xc0\xaf", false, U""},  // overlong in two bytes
      {"\xc1\xbf", false, U""},
      {"\xe0\x9f\xbf", false, U""},      // overlong in three
      {"\xf0\x8f\xbf\xbf", false, U""},  // overlong in four
      {"\xed\xa0\x80", false, U""},      // a surrogate
      {"\xf4\x90\x80\x80", false, U""},  // past U+10FFFF
      {"\xf5\x80\x80\x80", false, U""},
      {"\x80", false, U""},       // a lone continuation byte
      {"a\xd7", false, U""},      // cut off at the end
      {"\xe2\x82x", false, U""},  // cut off by the next character
      {"\xff", false, U""},
  };
  for (const Case& c : cases) {
    std::u32string got = U"stale";
    EXPECT_EQ(DecodeUtf8Strict(c.bytes, got), c.ok) << testing::PrintToString(c.bytes);
    if (c.ok) {
      EXPECT_TRUE(got == c.want) << testing::PrintToString(c.bytes);
    }
  }
  // One character at a time; a bad one leaves the position where it was.
  std::string_view s = "x\xd7\xa9\xed\xa0\x80";
  std::size_t i = 1;
  char32_t cp = 0;
  EXPECT_TRUE(DecodeUtf8Char(s, i, cp));
  EXPECT_EQ(i, 3u);
  EXPECT_EQ(cp, U'\x5e9');
  EXPECT_FALSE(DecodeUtf8Char(s, i, cp));
  EXPECT_EQ(i, 3u);
  EXPECT_EQ(cp, U'\x5e9');
  i = s.size();
  EXPECT_FALSE(DecodeUtf8Char(s, i, cp));
}

}  // namespace
}  // namespace dk
