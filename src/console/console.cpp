// The emulated text console. Cursor and window are kept in absolute coordinates;
// GotoXY and WhereX/WhereY translate to and from window-relative ones.
#include "console/console.hpp"

#include <cmath>
#include <cstdio>

namespace dk {

void Console::Reset() {
  attr_ = Attr::Make(14, 0, false);
  cells_.fill(Cell{' ', Attr::Make(7, 0, false)});
  win_x1_ = 1;
  win_y1_ = 1;
  win_x2_ = kCols;
  win_y2_ = kRows;
  cur_x_ = 1;
  cur_y_ = 1;
  io_result_ = 0;
  MarkAllDirty();
}

void Console::Window(int x1, int y1, int x2, int y2) {
  // An impossible window is ignored whole: the old window and the cursor both stay.
  if (x1 < 1 || y1 < 1 || x2 > kCols || y2 > kRows || x1 > x2 || y1 > y2) return;
  win_x1_ = x1;
  win_y1_ = y1;
  win_x2_ = x2;
  win_y2_ = y2;
  cur_x_ = x1;
  cur_y_ = y1;
}

void Console::ClearRect(int x1, int y1, int x2, int y2) {
  for (int r = y1; r <= y2; ++r) {
    // Blanks take the current attribute, so clearing also paints the current background.
    for (int c = x1; c <= x2; ++c) MutableAt(c, r) = Cell{' ', attr_};
    Touch(r);
  }
}

void Console::ClrScr() {
  ClearRect(win_x1_, win_y1_, win_x2_, win_y2_);
  cur_x_ = win_x1_;
  cur_y_ = win_y1_;
}

void Console::GotoXY(int x, int y) {
  // A target outside the window leaves the cursor where it was. With the window starting at column
  // 10, x = 3 gives absolute column 12.
  if (x < 1 || y < 1) return;
  int ax = win_x1_ + x - 1;
  int ay = win_y1_ + y - 1;
  if (ax > win_x2_ || ay > win_y2_) return;
  cur_x_ = ax;
  cur_y_ = ay;
}

void Console::TextColor(int c) {
  bool blink = c >= 16;
  // The double modulo keeps negative values in range: 30 gives colour 14 blinking, -1 gives 15
  // without blink.
  int fg = ((c % 16) + 16) % 16;
  attr_ = Attr::Make(fg, Attr::Bg(attr_), blink);
}

void Console::TextBackground(int c) {
  int bg = ((c % 8) + 8) % 8;
  attr_ = Attr::Make(Attr::Fg(attr_), bg, Attr::Blink(attr_));
}

void Console::ScrollUp() {
  // Going from the top down, each row is read before it is overwritten. In a one-row window the
  // loop does nothing and the row is just cleared.
  for (int r = win_y1_; r < win_y2_; ++r) {
    for (int c = win_x1_; c <= win_x2_; ++c) MutableAt(c, r) = At(c, r + 1);
    Touch(r);
  }
  ClearRect(win_x1_, win_y2_, win_x2_, win_y2_);
}

void Console::NewLine() {
  // The column is kept; only byte 13 or a wrap returns to the left edge.
  if (cur_y_ < win_y2_)
    ++cur_y_;
  else
    ScrollUp();
}

void Console::PutGlyph(uint8_t ch) {
  MutableAt(cur_x_, cur_y_) = Cell{ch, attr_};
  Touch(cur_y_);
  // The wrap happens at once, not at the next character, so filling the window's bottom right cell
  // scrolls it immediately.
  if (++cur_x_ > win_x2_) {
    cur_x_ = win_x1_;
    NewLine();
  }
}

void Console::Write(std::string_view bytes) {
  if (io_result_ != 0) return;
  for (char raw : bytes) {
    auto ch = static_cast<uint8_t>(raw);
    switch (ch) {
      case 7:
        if (on_bell) on_bell();
        break;
      case 8:
        // Moves back without erasing, and stops at the window's left edge.
        if (cur_x_ > win_x1_) --cur_x_;
        break;
      case 10:
        NewLine();
        break;
      case 13:
        cur_x_ = win_x1_;
        break;
      default:
        PutGlyph(ch);
    }
  }
}

static std::string PadLeft(std::string s, int width) {
  if (width > 0 && static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ' ');
  return s;
}

std::string Console::FormatInt(long v, int width) { return PadLeft(std::to_string(v), width); }

// Adds one to a string of decimal digits (and a possible '.'), carrying leftwards.
static void IncrementDigits(std::string& s) {
  // A carry past the first digit lengthens the text: "9.99" becomes "10.00".
  for (int k = static_cast<int>(s.size()) - 1; k >= 0; --k) {
    if (s[k] == '.') continue;
    if (s[k] < '9') {
      ++s[k];
      return;
    }
    s[k] = '0';
  }
  s.insert(0, 1, '1');
}

std::string FixedDigits(double v, int decimals, bool& negative) {
  negative = std::signbit(v);
  v = std::fabs(v);
  if (decimals < 0) decimals = 0;
  if (decimals > 60) decimals = 60;
  // Enough digits to hold the exact binary value of every double used here, so a
  // tie is seen as a tie and rounds away from zero.
  char buf[512];
  // The largest double has 309 digits before the point, so 80 decimals still fit the buffer. The
  // cap of 60 decimals guarantees that the digit tested for rounding exists.
  std::snprintf(buf, sizeof buf, "%.80f", v);
  std::string s(buf);
  auto dot = s.find('.');
  std::string out = s.substr(0, dot);
  if (decimals > 0) {
    out += '.';
    out.append(s, dot + 1, static_cast<std::size_t>(decimals));
  }
  // The first dropped digit decides: 0.125 to two places gives "0.13".
  if (s[dot + 1 + decimals] >= '5') IncrementDigits(out);
  // A value that rounds to zero loses its sign, so -0.004 to two places prints as "0.00".
  if (out.find_first_not_of("0.") == std::string::npos) negative = false;
  return out;
}

std::string Console::FormatReal(double v, int width, int decimals) {
  if (std::isnan(v)) return PadLeft("NAN", width);
  if (std::isinf(v)) return PadLeft(v < 0 ? "-INF" : " INF", width);
  if (decimals >= 0) {
    bool neg = false;
    std::string d = FixedDigits(v, decimals, neg);
    return PadLeft((neg ? "-" : "") + d, width);
  }
  // Exponent notation: sign or blank, one digit, point, width-7 digits, E, sign, two
  // or more exponent digits.
  int frac = width - 7;
  if (frac < 1) frac = 1;
  if (frac > 16) frac = 16;
  bool neg = std::signbit(v);
  double a = std::fabs(v);
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.80e", a);
  std::string s(buf);
  auto e = s.find('e');
  int exp10 = std::stoi(s.substr(e + 1));
  std::string mant = s.substr(0, 2 + frac);  // "d." + frac digits
  if (s[2 + frac] >= '5') {
    IncrementDigits(mant);
    // For 9.97 with one fraction digit, "9.9" is rounded up to "10.0", so the mantissa becomes
    // "1.0" and the exponent 1.
    if (mant.size() > static_cast<std::size_t>(2 + frac)) {  // 9.99.. became 10.00..
      mant = "1." + std::string(frac, '0');
      ++exp10;
    }
  }
  if (a == 0) exp10 = 0;
  char ex[16];
  // A three-digit exponent is printed in full, which can make the result one character wider than
  // the requested width.
  std::snprintf(ex, sizeof ex, "E%c%02d", exp10 < 0 ? '-' : '+', exp10 < 0 ? -exp10 : exp10);
  return PadLeft((neg ? "-" : " ") + mant + ex, width);
}

}  // namespace dk
