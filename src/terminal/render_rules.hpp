// The rules by which the terminal front end draws the PC console, kept apart from
// curses so they can be checked on their own: which colour pairs to use, how one
// PC attribute looks in each colour mode (blinking included), the message for a
// terminal that is too small, and the control strings sent around the screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dk::term {

// kSixteen: one colour pair per foreground (16) and background (8), 1..128.
// kEight: 8 colours; bright foregrounds drawn bold; pairs 1..63. Black on black
//   would need pair 0, which stands for the terminal's own default colours: it is
//   drawn as a blank in light gray on black, which looks the same (and dark gray on
//   black as light gray on black).
// kMono: no colours; bright is bold, a coloured background is reverse video.
enum class ColourMode { kSixteen, kEight, kMono };

ColourMode ChooseColourMode(bool has_colours, int colours, int colour_pairs);

// Curses colour number (COLOR_BLACK..COLOR_WHITE, +8 for bright) of a PC colour 0..15.
int CursesColour(int pc_colour);

struct PairDef {
  int pair, fg, bg;  // curses colour numbers
  bool operator==(const PairDef&) const = default;
};
// The pairs to create for a mode (none for kMono).
std::vector<PairDef> ColourPairs(ColourMode mode);

struct Look {
  int pair = 0;
  bool bold = false;
  bool reverse = false;
  bool blank = false;  // draw a space instead of the glyph
  bool operator==(const Look&) const = default;
};

// How a cell of PC attribute `attr` is drawn. blink_off: the hidden half of the
// blink, in which a blinking cell shows its background only.
Look CellLook(uint8_t attr, bool blink_off, ColourMode mode);

// How the terminal draws a cell: curses colour numbers (-1: the terminal's own
// default, as after sgr0) and the two attributes the modes use.
struct Pen {
  int8_t fg = -1, bg = -1;
  bool bold = false, reverse = false;
  bool operator==(const Pen&) const = default;
};

// A cell as the terminal is to show it: its code page 862 byte, a blank (' ') for
// a cell that shows only its background, and its pen.
struct Glyph {
  uint8_t ch = ' ';
  Pen pen;
  bool operator==(const Glyph&) const = default;
};

// Whether a code page 862 byte is drawn as a blank (space, 0x00, 0xFF).
inline bool BlankByte(uint8_t ch) { return ch == ' ' || ch == 0x00 || ch == 0xFF; }

// What a blank shows: its background, or with reverse video its foreground. Two
// blanks with the same backdrop look the same whatever else their pens hold.
constexpr int Backdrop(const Pen& p) { return p.reverse ? 100 + p.fg : p.bg; }

// The glyph of a console cell (byte ch, PC attribute attr) in a colour mode;
// blink_off as for CellLook. A steady cell whose glyph would not show (a blank
// byte, a foreground equal to the background) becomes a blank; a blinking cell in
// its hidden half keeps its glyph, drawn in its background colour.
Glyph CellGlyph(uint8_t ch, uint8_t attr, bool blink_off, ColourMode mode);

// Half a blink period: blinking cells are shown, then hidden, this long each. The
// PC's colour card blinked every 16 frames at 60 Hz; each phase change wakes the
// program, so a screen with blinking cells costs 3.75 wake-ups a second.
inline constexpr int64_t kBlinkHalfPeriodMs = 267;
// True in the hidden half of the blink at steady-clock time ms.
constexpr bool BlinkHidden(int64_t ms) { return (ms / kBlinkHalfPeriodMs) % 2 == 1; }
// When the blink phase next changes after ms.
constexpr int64_t NextBlinkChange(int64_t ms) {
  return (ms / kBlinkHalfPeriodMs + 1) * kBlinkHalfPeriodMs;
}

// The one line shown while the terminal is smaller than 80x25.
std::string TooSmallMessage(int cols, int rows);

// A terminfo string without its padding delays ($<5>, $<100/>).
std::string StripPadding(std::string_view cap);

// Turns the terminal's own right-to-left reordering off (cells stay where they
// are written) or back on; inside tmux also in the passthrough form for the
// terminal outside.
std::string BidiOff(bool inside_tmux);
std::string BidiOn(bool inside_tmux);

}  // namespace dk::term
