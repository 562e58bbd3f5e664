// The rules by which the terminal front end draws the PC console, kept apart from
// the terminal so they can be checked on their own: the colour mode, the pen of
// one PC attribute in each mode (blinking included), the message for a terminal
// that is too small, and the control strings sent around the screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dk::term {

// kSixteen: 16 foreground colours on 8 backgrounds.
// kEight: 8 colours; bright foregrounds drawn bold. Black on black is drawn as a
//   blank in light gray on black, which looks the same, and dark gray on black as
//   light gray on black.
// kMono: no colours; bright is bold, a coloured background is reverse video.
// Chosen from the terminal's colours and pairs (how many colour combinations it
// can show at once, its own default among them): 16 colours need 129, 8 need 64.
enum class ColourMode { kSixteen, kEight, kMono };

ColourMode ChooseColourMode(bool has_colours, int colours, int colour_pairs);

// Terminal colour number (setaf/setab: black..white = 0..7, +8 for bright) of a PC
// colour 0..15.
int CursesColour(int pc_colour);

// How the terminal draws a cell: terminal colour numbers (-1: the terminal's own
// default, as after sgr0) and the two attributes the modes use.
struct Pen {
  int8_t fg = -1, bg = -1;
  bool bold = false, reverse = false;
  bool operator==(const Pen&) const = default;
};

struct Look {
  Pen pen;
  bool blank = false;  // draw a space instead of the glyph
  bool operator==(const Look&) const = default;
};

// How a cell of PC attribute `attr` is drawn. blink_off: the hidden half of the
// blink, in which a blinking cell shows its background only.
Look CellLook(uint8_t attr, bool blink_off, ColourMode mode);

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

// The message shown while the terminal (cols x rows) is smaller than 80x25: a
// Hebrew line (code page 862, in visual order as it stands on the screen) over an
// English one, each naming the size needed and the size there is.
struct TooSmallText {
  std::string hebrew, english;
};
TooSmallText TooSmallMessage(int cols, int rows);
// The two lines as the terminal shows them (UTF-8), in `width` cells: a block as
// wide as the longer line, the Hebrew right-aligned in it. A line too long for
// the width keeps the end it is read from: the Hebrew its right, the English its
// left.
std::array<std::string, 2> TooSmallLines(int cols, int rows, int width);

// A terminfo string without its padding delays ($<5>, $<100/>).
std::string StripPadding(std::string_view cap);

// A terminfo string cut at its padding delays: each piece with the milliseconds
// to wait after it (whole milliseconds, rounded up). The visual bell is one: xterm's
// \E[?5h$<100/>\E[?5l turns the screen to reverse video for 100 ms.
struct TimedPiece {
  std::string bytes;
  int delay_ms = 0;
  bool operator==(const TimedPiece&) const = default;
};
std::vector<TimedPiece> SplitPadding(std::string_view cap);

// Turns the terminal's own right-to-left reordering off (cells stay where they
// are written) or back on; inside tmux also in the passthrough form for the
// terminal outside.
std::string BidiOff(bool inside_tmux);
std::string BidiOn(bool inside_tmux);

// A terminal's size in characters; 0x0 when not known.
struct TermSize {
  int rows = 0, cols = 0;
  bool Known() const { return rows > 0 && cols > 0; }
  bool operator==(const TermSize&) const = default;
};
// The size the kernel gives (TIOCGWINSZ), else the one LINES and COLUMNS give
// (nullptr: not set), else unknown. Stale LINES and COLUMNS are common (a shell
// that exported them before the window was resized): the kernel comes first.
TermSize ChooseTermSize(TermSize kernel, const char* lines, const char* columns);
// Asks the terminal where the cursor is after moving it as far as it goes: the
// answer is the size. The cursor is saved and restored around it.
inline constexpr std::string_view kAskSize =
    "\x1b"
    "7\x1b[999;999H\x1b[6n\x1b"
    "8";
// Finds a cursor position report (Esc [ row ; col R) in bytes read from the
// terminal; gives its size, and the rest of the bytes (typed keys) in `rest`.
bool ParseSizeReport(std::string_view bytes, TermSize& size, std::string& rest);

}  // namespace dk::term
