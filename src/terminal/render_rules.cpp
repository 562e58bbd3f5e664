// Colour modes, cell pens and the control strings of the terminal front end.
#include "terminal/render_rules.hpp"

#include <algorithm>

#include "console/console.hpp"
#include "console/cp862.hpp"

namespace dk::term {

namespace {

// Terminal colour numbers (the ANSI order of setaf/setab).
constexpr int kBlack = 0, kRed = 1, kGreen = 2, kYellow = 3, kBlue = 4, kMagenta = 5, kCyan = 6,
              kWhite = 7;

// PC order: black, blue, green, cyan, red, magenta, brown, light gray.
constexpr int kPcToCurses[8] = {kBlack, kBlue, kGreen, kCyan, kRed, kMagenta, kYellow, kWhite};

// ECMA-48 BDSM and mintty's private mode, and tmux's passthrough wrapping (every
// Esc inside doubled).
constexpr std::string_view kBidiExplicit = "\x1b[8l\x1b[?77096h";
constexpr std::string_view kBidiImplicit = "\x1b[8h\x1b[?77096l";

std::string Passthrough(std::string_view seq) {
  std::string out = "\x1bPtmux;";
  for (char c : seq) {
    if (c == '\x1b') out += '\x1b';
    out += c;
  }
  out += "\x1b\\";
  return out;
}

std::string Bidi(std::string_view seq, bool inside_tmux) {
  std::string out(seq);
  if (inside_tmux) out += Passthrough(seq);
  return out;
}

}  // namespace

ColourMode ChooseColourMode(bool has_colours, int colours, int colour_pairs) {
  if (!has_colours) return ColourMode::kMono;
  if (colours >= 16 && colour_pairs >= 129) return ColourMode::kSixteen;
  if (colours >= 8 && colour_pairs >= 64) return ColourMode::kEight;
  return ColourMode::kMono;
}

int CursesColour(int pc_colour) { return kPcToCurses[pc_colour & 7] + (pc_colour & 8); }

Look CellLook(uint8_t attr, bool blink_off, ColourMode mode) {
  int fg = Attr::Fg(attr);
  int bg = Attr::Bg(attr);
  Look look;
  if (blink_off && Attr::Blink(attr)) {
    // Only the background shows.
    if (mode == ColourMode::kMono) {
      look.blank = true;
      look.pen.reverse = bg != 0;
      return look;
    }
    fg = bg;
  }
  switch (mode) {
    case ColourMode::kSixteen:
      look.pen.fg = static_cast<int8_t>(CursesColour(fg));
      look.pen.bg = static_cast<int8_t>(CursesColour(bg));
      break;
    case ColourMode::kEight:
      if ((fg & 7) == 0 && bg == 0) {
        // Black on black: a blank in light gray on black looks the same. Dark gray
        // on black becomes light gray on black.
        look.pen = Pen{kWhite, kBlack, false, false};
        look.blank = fg == 0;
        break;
      }
      look.pen.fg = static_cast<int8_t>(CursesColour(fg & 7));
      look.pen.bg = static_cast<int8_t>(CursesColour(bg));
      look.pen.bold = fg >= 8;
      break;
    case ColourMode::kMono:
      look.pen.bold = fg >= 8;
      look.pen.reverse = bg != 0;
      break;
  }
  return look;
}

Glyph CellGlyph(uint8_t ch, uint8_t attr, bool blink_off, ColourMode mode) {
  Look look = CellLook(attr, blink_off, mode);
  Glyph g;
  g.pen = look.pen;
  // A steady cell in its background colour shows nothing: a blank, which needs no
  // pen of its own. The hidden half of a blink keeps its glyph in foreground =
  // background, so the cell stays what it is and only its colours toggle.
  bool invisible = mode != ColourMode::kMono && g.pen.fg == g.pen.bg && !g.pen.bold &&
                   !(blink_off && Attr::Blink(attr));
  g.ch = look.blank || invisible || BlankByte(ch) ? ' ' : ch;
  return g;
}

TooSmallText TooSmallMessage(int cols, int rows) {
  const std::string now = std::to_string(cols) + "x" + std::to_string(rows);
  TooSmallText t;
  // "Enlarge the terminal to 80x25 at least (now 60x20)", right to left.
  t.hebrew = std::string("("_cp) + now + std::string(" תעכ) תוחפל 80x25-ל ףוסמה תא ולידגה"_cp);
  t.english = "Make the terminal 80x25 or larger (now " + now + ").";
  return t;
}

std::array<std::string, 2> TooSmallLines(int cols, int rows, int width) {
  const TooSmallText t = TooSmallMessage(cols, rows);
  const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
  const std::size_t block = std::min(std::max(t.hebrew.size(), t.english.size()), w);
  std::string hebrew = t.hebrew.size() > block
                           ? t.hebrew.substr(t.hebrew.size() - block)
                           : std::string(block - t.hebrew.size(), ' ') + t.hebrew;
  return {Cp862ToUtf8(hebrew), t.english.substr(0, block)};
}

std::string StripPadding(std::string_view cap) {
  std::string out;
  for (std::size_t i = 0; i < cap.size(); ++i) {
    if (cap[i] == '$' && i + 1 < cap.size() && cap[i + 1] == '<') {
      std::size_t end = cap.find('>', i + 2);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += cap[i];
  }
  return out;
}

std::vector<TimedPiece> SplitPadding(std::string_view cap) {
  std::vector<TimedPiece> pieces(1);
  for (std::size_t i = 0; i < cap.size(); ++i) {
    if (cap[i] == '$' && i + 1 < cap.size() && cap[i + 1] == '<') {
      std::size_t end = cap.find('>', i + 2);
      if (end != std::string_view::npos) {
        // $<N>, $<N.M>, with * (per line affected: one here) and / (mandatory).
        int ms = 0;
        std::size_t k = i + 2;
        for (; k < end && cap[k] >= '0' && cap[k] <= '9'; ++k)
          ms = std::min(ms * 10 + (cap[k] - '0'), 10000);
        if (k < end && cap[k] == '.' && k + 1 < end && cap[k + 1] > '0' && cap[k + 1] <= '9') ++ms;
        pieces.back().delay_ms += ms;
        if (end + 1 < cap.size()) pieces.emplace_back();
        i = end;
        continue;
      }
    }
    pieces.back().bytes += cap[i];
  }
  // Delays alone send nothing.
  if (std::all_of(pieces.begin(), pieces.end(),
                  [](const TimedPiece& p) { return p.bytes.empty(); }))
    pieces.clear();
  return pieces;
}

std::string BidiOff(bool inside_tmux) { return Bidi(kBidiExplicit, inside_tmux); }
std::string BidiOn(bool inside_tmux) { return Bidi(kBidiImplicit, inside_tmux); }

namespace {

// A whole number of one to four digits in 1..9999 at the start of s; 0 otherwise.
int SmallNumber(std::string_view s) {
  if (s.empty() || s.size() > 4) return 0;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

TermSize ChooseTermSize(TermSize kernel, const char* lines, const char* columns) {
  if (kernel.Known()) return kernel;
  TermSize env{SmallNumber(lines ? lines : ""), SmallNumber(columns ? columns : "")};
  return env.Known() ? env : TermSize{};
}

bool ParseSizeReport(std::string_view bytes, TermSize& size, std::string& rest) {
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 1)) {
    std::size_t semi = bytes.find(';', at + 2);
    if (semi == std::string_view::npos) break;
    std::size_t end = bytes.find('R', semi + 1);
    if (end == std::string_view::npos) break;
    TermSize s{SmallNumber(bytes.substr(at + 2, semi - at - 2)),
               SmallNumber(bytes.substr(semi + 1, end - semi - 1))};
    if (!s.Known()) continue;
    size = s;
    rest = std::string(bytes.substr(0, at));
    rest += bytes.substr(end + 1);
    return true;
  }
  return false;
}

}  // namespace dk::term
