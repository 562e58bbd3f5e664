// How the terminal front end maps PC attributes to terminal colours, and its
// control strings.
#include "terminal/render_rules.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "console/bidi.hpp"
#include "console/console.hpp"
#include "console/cp862.hpp"

namespace dk::term {
namespace {

// Terminal colour numbers.
constexpr int kBlack = 0, kRed = 1, kGreen = 2, kYellow = 3, kBlue = 4, kMagenta = 5, kCyan = 6,
              kWhite = 7;

// Curses keeps pair 0 for the default colours, so sixteen-colour mode, which needs 16 foregrounds
// times 8 backgrounds = 128 pairs, starts at 129. Eight-colour mode needs 8 times 8 = 64 less one,
// because black on black is drawn as a blank and takes no pair of its own; with pair 0 that makes
// 64, so 63 falls to mono.
TEST(TerminalRenderRulesTest, ColourModeFromTheTerminalsColoursAndPairs) {
  struct Case {
    bool has;
    int colours, pairs;
    ColourMode want;
  } cases[] = {
      {true, 256, 65536, ColourMode::kSixteen},  // xterm-256color, tmux-256color
      {true, 16, 256, ColourMode::kSixteen},    {true, 16, 129, ColourMode::kSixteen},
      {true, 16, 128, ColourMode::kEight},  // one pair short of 128 combinations
      {true, 8, 64, ColourMode::kEight},    // Debian's xterm, screen, linux
      {true, 8, 63, ColourMode::kMono},         {false, 0, 0, ColourMode::kMono},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseColourMode(c.has, c.colours, c.pairs), c.want)
        << c.colours << " colours, " << c.pairs << " pairs";
}

TEST(TerminalRenderRulesTest, PcColoursInCursesOrder) {
  // The PC numbers colours with blue as bit 0 and red as bit 2, curses the other way round, so the
  // mapping swaps those two bits and leaves green and the bright bit alone: PC 6 (110) becomes 3
  // (011), and PC 14 becomes 11.
  const int want[16] = {kBlack,   kBlue,        kGreen,      kCyan,     kRed,       kMagenta,
                        kYellow,  kWhite,       kBlack + 8,  kBlue + 8, kGreen + 8, kCyan + 8,
                        kRed + 8, kMagenta + 8, kYellow + 8, kWhite + 8};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(CursesColour(pc), want[pc]) << "PC colour " << pc;
}

// Every attribute, shown or in the hidden half of its blink, gets a pen in the
// colours it stands for: its background, and its foreground (the background while
// hidden), bright as bold in 8 colours.
TEST(TerminalRenderRulesTest, PensCoverEveryAttribute) {
  // Mono is left out because its pens carry -1 instead of colours; CellLooks covers it.
  for (ColourMode mode : {ColourMode::kSixteen, ColourMode::kEight}) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int a = 0; a < 256; ++a) {
      for (bool off : {false, true}) {
        const uint8_t attr = static_cast<uint8_t>(a);
        Look look = CellLook(attr, off, mode);
        int fg = Attr::Fg(attr), bg = Attr::Bg(attr);
        // Steady attributes ignore the phase. For a blinking red on gray (4 on 7), the hidden half
        // is expected as 7 on 7.
        if (off && Attr::Blink(attr)) fg = bg;
        EXPECT_FALSE(look.pen.reverse) << "attribute " << a;
        EXPECT_EQ(look.pen.bg, CursesColour(bg)) << "attribute " << a;
        // This check runs one way: a blank may come only from black on black in 8 colours. That
        // black on black does become a blank is pinned in CellLooks, along with the pen it gets.
        if (look.blank) {
          // Black on black drawn as a blank.
          EXPECT_TRUE(mode == ColourMode::kEight && fg == 0 && bg == 0) << "attribute " << a;
          // The remaining checks are about the foreground, which a blank doesn't show.
          continue;
        }
        if (mode == ColourMode::kSixteen) {
          // Brightness is already in the colour number here (8 to 15), so bold must stay off.
          EXPECT_EQ(look.pen.fg, CursesColour(fg)) << "attribute " << a;
          EXPECT_FALSE(look.pen.bold);
        } else if (fg == 8 && bg == 0) {
          // Dark gray is 8, and 8 & 7 is 0, so the general rule below would give bold black on
          // black, which vanishes on a terminal that doesn't brighten bold text.
          EXPECT_EQ(look.pen.fg, kWhite) << "dark gray on black falls back to light gray";
          EXPECT_FALSE(look.pen.bold);
        } else {
          // The low three bits pick the colour and bold stands in for the bright bit: PC 14 gives
          // 14 & 7 = 6, curses 3 (yellow), bold.
          EXPECT_EQ(look.pen.fg, CursesColour(fg & 7)) << "attribute " << a;
          EXPECT_EQ(look.pen.bold, fg >= 8) << "attribute " << a;
        }
      }
    }
  }
}

TEST(TerminalRenderRulesTest, CellLooks) {
  // Make takes the foreground, the background and the blink flag in PC numbers, while the expected
  // pens below use curses numbers, so 14 here turns into kYellow + 8.
  const uint8_t yellow_on_black = Attr::Make(14, 0, false);
  const uint8_t blinking_red_on_gray = Attr::Make(4, 7, true);
  const uint8_t blinking_white_on_black = Attr::Make(15, 0, true);
  const uint8_t black_on_black = Attr::Make(0, 0, false);
  const uint8_t white_on_blue = Attr::Make(15, 1, false);
  struct Case {
    const char* name;
    uint8_t attr;
    bool blink_off;
    ColourMode mode;
    // The initialisers read {{foreground, background, bold, reverse}, blank}. In mono both colours
    // are -1, so a light background shows as reverse, and hidden text must be a blank because
    // there is no matching colour to hide it in.
    Look want;
  } cases[] = {
      {"yellow, 16 colours",
       yellow_on_black,
       false,
       ColourMode::kSixteen,
       {{kYellow + 8, kBlack, false, false}, false}},
      {"yellow, 8 colours: brown made bold",
       yellow_on_black,
       false,
       ColourMode::kEight,
       {{kYellow, kBlack, true, false}, false}},
      {"yellow, mono", yellow_on_black, false, ColourMode::kMono, {{-1, -1, true, false}, false}},
      {"white on blue, mono: bold and reverse",
       white_on_blue,
       false,
       ColourMode::kMono,
       {{-1, -1, true, true}, false}},
      {"blinking red shown",
       blinking_red_on_gray,
       false,
       ColourMode::kSixteen,
       {{kRed, kWhite, false, false}, false}},
      {"blinking red hidden: gray on gray",
       blinking_red_on_gray,
       true,
       ColourMode::kSixteen,
       {{kWhite, kWhite, false, false}, false}},
      {"blinking red hidden, 8 colours",
       blinking_red_on_gray,
       true,
       ColourMode::kEight,
       {{kWhite, kWhite, false, false}, false}},
      {"blinking red hidden, mono",
       blinking_red_on_gray,
       true,
       ColourMode::kMono,
       {{-1, -1, false, true}, true}},
      {"blinking white hidden, 8 colours: a blank",
       blinking_white_on_black,
       true,
       ColourMode::kEight,
       {{kWhite, kBlack, false, false}, true}},
      {"steady cell unaffected by the blink phase",
       yellow_on_black,
       true,
       ColourMode::kSixteen,
       {{kYellow + 8, kBlack, false, false}, false}},
      {"black on black, 16 colours",
       black_on_black,
       false,
       ColourMode::kSixteen,
       {{kBlack, kBlack, false, false}, false}},
      {"black on black, 8 colours: a blank",
       black_on_black,
       false,
       ColourMode::kEight,
       {{kWhite, kBlack, false, false}, true}},
  };
  for (const Case& c : cases) {
    Look got = CellLook(c.attr, c.blink_off, c.mode);
    EXPECT_EQ(got, c.want) << c.name << ": pen " << int(got.pen.fg) << "/" << int(got.pen.bg)
                           << " bold " << got.pen.bold << " reverse " << got.pen.reverse
                           << " blank " << got.blank;
  }
}

// A cell whose own colours are equal turns into a space, but in 16 colours a cell hidden by its
// blink keeps its byte. The two blink phases of 'B' in red on black therefore differ only in the
// pen.
TEST(TerminalRenderRulesTest, CellGlyphs) {
  const uint8_t red_on_black = Attr::Make(4, 0, false);
  const uint8_t black_on_black = Attr::Make(0, 0, false);
  const uint8_t blinking_red = Attr::Make(4, 0, true);
  const uint8_t blinking_white_on_blue = Attr::Make(15, 1, true);
  const uint8_t gray_on_gray = Attr::Make(7, 7, false);
  const uint8_t dark_gray_on_black = Attr::Make(8, 0, false);
  const Pen red{kRed, kBlack, false, false}, black{kBlack, kBlack, false, false};
  struct Case {
    const char* name;
    uint8_t ch, attr;
    bool blink_off;
    ColourMode mode;
    Glyph want;
  } cases[] = {
      {"a letter in red", 'a', red_on_black, false, ColourMode::kSixteen, {'a', red}},
      {"the pointer rubbed out in black on black: a blank",
       30,
       black_on_black,
       false,
       ColourMode::kSixteen,
       {' ', black}},
      {"gray on gray: a blank",
       178,
       gray_on_gray,
       false,
       ColourMode::kSixteen,
       {' ', {kWhite, kWhite, false, false}}},
      {"a blinking letter shown", 'B', blinking_red, false, ColourMode::kSixteen, {'B', red}},
      {"a blinking letter hidden keeps its glyph in black",
       'B',
       blinking_red,
       true,
       ColourMode::kSixteen,
       {'B', black}},
      {"hidden, white on blue",
       'w',
       blinking_white_on_blue,
       true,
       ColourMode::kSixteen,
       {'w', {kBlue, kBlue, false, false}}},
      {"bytes 0 and 255 are blanks", 0xFF, red_on_black, false, ColourMode::kSixteen, {' ', red}},
      {"dark gray on black, 8 colours: light gray, not a blank",
       'd',
       dark_gray_on_black,
       false,
       ColourMode::kEight,
       {'d', {kWhite, kBlack, false, false}}},
      {"mono: bright is bold, no colours",
       'm',
       Attr::Make(14, 0, false),
       false,
       ColourMode::kMono,
       {'m', {-1, -1, true, false}}},
      {"mono: a hidden blink is a blank",
       'h',
       blinking_red,
       true,
       ColourMode::kMono,
       {' ', {-1, -1, false, false}}},
  };
  for (const Case& c : cases) {
    Glyph got = CellGlyph(c.ch, c.attr, c.blink_off, c.mode);
    EXPECT_EQ(got, c.want) << c.name << ": byte " << int(got.ch) << " pen " << int(got.pen.fg)
                           << "/" << int(got.pen.bg) << " bold " << got.pen.bold << " reverse "
                           << got.pen.reverse;
  }
  // Blanks with the same backdrop look alike whatever their foreground.
  EXPECT_EQ(Backdrop(Pen{kRed, kBlack, false, false}), Backdrop(Pen{kWhite, kBlack, true, false}));
  // A backdrop leaves out the foreground and bold but must keep reverse: in mono both backgrounds
  // are -1, and reverse alone tells a lit blank from a dark one.
  EXPECT_NE(Backdrop(Pen{-1, -1, false, true}), Backdrop(Pen{-1, -1, false, false}));
}

TEST(TerminalRenderRulesTest, TooSmallMessageSaysWhatIsNeededAndWhatThereIs) {
  const TooSmallText m = TooSmallMessage(60, 20);
  for (const std::string& line : {m.hebrew, m.english}) {
    SCOPED_TRACE(line);
    // The sizes can be searched for as typed even in the Hebrew line, since digits keep their
    // left-to-right order inside right-to-left text.
    EXPECT_NE(line.find("80x25"), std::string::npos);
    EXPECT_NE(line.find("60x20"), std::string::npos);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // Both lines hold one byte per character, the Hebrew being CP862, so size() counts screen
    // columns.
    EXPECT_LE(line.size(), 50u) << "a short line";
  }
  // The Hebrew line as the screen shows it: its logical text in visual order.
  EXPECT_EQ(Cp862ToUtf8(m.hebrew),
            Cp862ToUtf8(LogicalUtf8ToVisualCp862("הגדילו את המסוף ל-80x25 לפחות (כעת 60x20)",
                                                 ParagraphDirection::kRightToLeft)));
  EXPECT_EQ(m.english, "Make the terminal 80x25 or larger (now 60x20).");
}

TEST(TerminalRenderRulesTest, TooSmallLinesFitTheWidthFromWhereEachIsRead) {
  // The size quoted in the message (70x24) and the width the lines must fit are separate
  // arguments; below the width is 69, 20 and 0.
  const TooSmallText m = TooSmallMessage(70, 24);
  const std::size_t h = m.hebrew.size(), e = m.english.size();
  // This has to stop the test: e - h is unsigned, and a longer Hebrew line would wrap it to a huge
  // padding count.
  ASSERT_LT(h, e);
  // Wide enough: a block as wide as the English line, the Hebrew right-aligned.
  std::array<std::string, 2> wide = TooSmallLines(70, 24, 69);
  // Padding goes up to the English length, not the full 69 columns: 46 - 41 = 5 spaces.
  EXPECT_EQ(wide[0], std::string(e - h, ' ') + Cp862ToUtf8(m.hebrew));
  EXPECT_EQ(wide[1], m.english);
  // Narrower than both: the Hebrew keeps its right end (where it starts), the
  // English its left.
  std::array<std::string, 2> narrow = TooSmallLines(70, 24, 20);
  // In visual order the sentence begins at the right, so the cut takes the last 20 bytes. It is
  // made on the CP862 bytes, before conversion, because a Hebrew letter takes two bytes in UTF-8
  // and could be split.
  EXPECT_EQ(narrow[0], Cp862ToUtf8(m.hebrew.substr(h - 20)));
  EXPECT_EQ(narrow[1], m.english.substr(0, 20));
  std::array<std::string, 2> none = TooSmallLines(70, 24, 0);
  EXPECT_EQ(none[0], "");
  EXPECT_EQ(none[1], "");
}

// Terminfo writes a delay as $<number>, optionally with * or / after the number. Only a complete
// marker is removed; a bare dollar sign or an unclosed marker is ordinary text and stays.
TEST(TerminalRenderRulesTest, StripPadding) {
  struct Case {
    const char* cap;
    const char* want;
  } cases[] = {
      {"\x1b[?1049l\x1b[23;0;0t", "\x1b[?1049l\x1b[23;0;0t"},
      {"\x1b[?5h$<100/>\x1b[?5l", "\x1b[?5h\x1b[?5l"},
      {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"},
      {"$<5*>", ""},
      {"cost $5", "cost $5"},
      {"$<unclosed", "$<unclosed"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(StripPadding(c.cap), c.want) << c.cap;
}

TEST(TerminalRenderRulesTest, SplitPaddingKeepsTheDelays) {
  struct Case {
    const char* cap;
    // Each piece is text followed by the milliseconds to wait after it, 0 if no marker follows.
    // The delay 2.5 comes out as a whole 3, a marker at the very end adds no empty piece, and a
    // marker with no text before it yields nothing.
    std::vector<TimedPiece> want;
  } cases[] = {
      {"\x1b[?5h$<100/>\x1b[?5l", {{"\x1b[?5h", 100}, {"\x1b[?5l", 0}}},  // xterm's flash
      {"\x1b[?5h$<200/>\x1b[?5l", {{"\x1b[?5h", 200}, {"\x1b[?5l", 0}}},  // the Linux console's
      {"\x1bg", {{"\x1bg", 0}}},                                          // screen's and tmux's
      {"a$<2.5*>b$<1>c", {{"a", 3}, {"b", 1}, {"c", 0}}},
      {"\x1b[H\x1b[J$<50>", {{"\x1b[H\x1b[J", 50}}},
      {"cost $5 $<unclosed", {{"cost $5 $<unclosed", 0}}},
      {"$<5*>", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitPadding(c.cap), c.want) << c.cap;
}

TEST(TerminalRenderRulesTest, BidiModeStrings) {
  // The two modes have opposite senses, so switching bidi off resets mode 8 (l) but sets private
  // mode 77096 (h), and switching it on does the reverse.
  EXPECT_EQ(BidiOff(false), "\x1b[8l\x1b[?77096h");
  EXPECT_EQ(BidiOn(false), "\x1b[8h\x1b[?77096l");
  // Inside tmux, also wrapped for the terminal outside, every Esc doubled.
  EXPECT_EQ(BidiOff(true), "\x1b[8l\x1b[?77096h\x1bPtmux;\x1b\x1b[8l\x1b\x1b[?77096h\x1b\\");
  // The plain sequence comes first, for tmux itself, then the wrapped copy. The final Esc and
  // backslash close the wrapper, so that Esc stays single.
  EXPECT_EQ(BidiOn(true), "\x1b[8h\x1b[?77096l\x1bPtmux;\x1b\x1b[8h\x1b\x1b[?77096l\x1b\\");
}

}  // namespace
}  // namespace dk::term
