// What the terminal shows and the bytes that change it: a cell is sent only when
// it looks different (a blank only when its background differs), the pen only
// when the next cell needs another one, and the cursor goes the cheapest way
// (absolute, relative, a carriage return, or writing over cells that already show
// what they would be written with).
#include "terminal/screen_writer.hpp"

#include <algorithm>
#include <utility>

#include "console/cp862.hpp"

namespace dk::term {

namespace {

// Runs of at least this many changed blanks are erased (ECH or EL) instead of
// written: the erase costs about as much as this many spaces and a move after.
constexpr int kEraseRun = 8;

struct Utf8Table {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<uint8_t, 256> size{};
  Utf8Table() {
    for (int b = 0; b < 256; ++b) {
      std::string s;
      AppendUtf8(
          s, BlankByte(static_cast<uint8_t>(b)) ? U' ' : kCp862Glyph[static_cast<std::size_t>(b)]);
      for (std::size_t k = 0; k < s.size() && k < 4; ++k)
        bytes[static_cast<std::size_t>(b)][k] = s[k];
      size[static_cast<std::size_t>(b)] = static_cast<uint8_t>(s.size());
    }
  }
};

const Utf8Table& Table() {
  static const Utf8Table table;
  return table;
}

void Repeat(const std::string& s, int n, std::string& out) {
  for (int k = 0; k < n; ++k) out += s;
}

// n single steps or one parameterised move, whichever is shorter (the steps on a
// tie): its size, or SIZE_MAX when the terminal has neither.
std::size_t StepsSize(const std::string& one, const ParamString& many, int n) {
  std::size_t best = SIZE_MAX;
  if (!one.empty()) best = one.size() * static_cast<std::size_t>(n);
  if (many) best = std::min(best, many.Size(n));
  return best;
}

void AppendSteps(const std::string& one, const ParamString& many, int n, std::string& out) {
  if (!one.empty() && (!many || one.size() * static_cast<std::size_t>(n) <= many.Size(n)))
    Repeat(one, n, out);
  else
    many.Append(out, n);
}

}  // namespace

std::string_view GlyphUtf8(uint8_t ch) {
  const Utf8Table& t = Table();
  return {t.bytes[ch].data(), t.size[ch]};
}

ScreenWriter::ScreenWriter(TermCaps caps) : caps_(std::move(caps)) {}

void ScreenWriter::Forget() {
  for (Shown& s : shown_) s.known = false;
  row_ = col_ = -1;
  pen_known_ = false;
}

bool ScreenWriter::Same(const Shown& s, const Glyph& g) {
  if (!s.known) return false;
  if (s.glyph == g) return true;  // the usual case, an unchanged cell
  bool blank = BlankByte(g.ch);
  if (BlankByte(s.glyph.ch) != blank) return false;
  if (blank) return Backdrop(s.glyph.pen) == Backdrop(g.pen);
  return s.glyph.ch == g.ch && s.glyph.pen == g.pen;
}

void ScreenWriter::UsePen(const Pen& want, std::string& out) {
  if (pen_known_ && pen_ == want) return;
  // Attributes and the default colours come back only through sgr0.
  if (!pen_known_ || (pen_.bold && !want.bold) || (pen_.reverse && !want.reverse) ||
      (want.fg < 0 && pen_.fg >= 0) || (want.bg < 0 && pen_.bg >= 0)) {
    out += caps_.sgr0;
    pen_ = Pen{};
    pen_known_ = true;
  }
  if (want.bold && !pen_.bold) out += caps_.bold;
  if (want.reverse && !pen_.reverse) out += caps_.rev;
  if (want.fg >= 0 && want.fg != pen_.fg && static_cast<std::size_t>(want.fg) < caps_.setaf.size())
    out += caps_.setaf[static_cast<std::size_t>(want.fg)];
  if (want.bg >= 0 && want.bg != pen_.bg && static_cast<std::size_t>(want.bg) < caps_.setab.size())
    out += caps_.setab[static_cast<std::size_t>(want.bg)];
  pen_ = want;
}

// A blank needs only its backdrop: the background colour alone when that is all
// that differs.
void ScreenWriter::UseBackdrop(const Pen& want, std::string& out) {
  if (pen_known_ && Backdrop(pen_) == Backdrop(want)) return;
  if (pen_known_ && !pen_.reverse && !want.reverse && want.bg >= 0 &&
      static_cast<std::size_t>(want.bg) < caps_.setab.size()) {
    out += caps_.setab[static_cast<std::size_t>(want.bg)];
    pen_.bg = want.bg;
    return;
  }
  UsePen(want, out);
}

bool ScreenWriter::CanErase(const Pen& pen) const {
  if (pen.reverse) return false;  // erased cells never take reverse video
  return caps_.bce || pen.bg < 0;
}

std::size_t ScreenWriter::VerticalSize(int from, int to) const {
  if (to > from) return StepsSize(caps_.cud1, caps_.cud, to - from);
  if (to < from) return StepsSize(caps_.cuu1, caps_.cuu, from - to);
  return 0;
}

void ScreenWriter::Vertical(int from, int to, std::string& out) const {
  if (to > from) AppendSteps(caps_.cud1, caps_.cud, to - from, out);
  if (to < from) AppendSteps(caps_.cuu1, caps_.cuu, from - to, out);
}

std::size_t ScreenWriter::OverSize(int row, int from, int to, std::size_t limit) const {
  if (!pen_known_) return kNoWay;
  std::size_t n = 0;
  for (int c = from; c < to; ++c) {
    const Shown& s = At(row, c);
    if (!s.known) return kNoWay;
    if (BlankByte(s.glyph.ch)) {
      if (Backdrop(s.glyph.pen) != Backdrop(pen_)) return kNoWay;
      n += 1;
    } else {
      if (!(s.glyph.pen == pen_)) return kNoWay;
      n += GlyphUtf8(s.glyph.ch).size();
    }
    if (n >= limit) return kNoWay;
  }
  return n;
}

std::size_t ScreenWriter::AcrossSize(int row, int from, int to) const {
  if (to == from) return 0;
  if (to < from) return StepsSize(caps_.cub1, caps_.cub, from - to);
  const std::size_t moved = StepsSize(caps_.cuf1, caps_.cuf, to - from);
  return std::min(moved, OverSize(row, from, to, moved));
}

void ScreenWriter::Across(int row, int from, int to, std::string& out) const {
  if (to == from) return;
  if (to < from) {
    AppendSteps(caps_.cub1, caps_.cub, from - to, out);
    return;
  }
  const std::size_t moved = StepsSize(caps_.cuf1, caps_.cuf, to - from);
  if (OverSize(row, from, to, moved) == kNoWay) {
    AppendSteps(caps_.cuf1, caps_.cuf, to - from, out);
    return;
  }
  for (int c = from; c < to; ++c) {
    const uint8_t ch = At(row, c).glyph.ch;
    if (BlankByte(ch))
      out += ' ';
    else
      out += GlyphUtf8(ch);
  }
}

void ScreenWriter::MoveTo(int row, int col, std::string& out) {
  if (row_ == row && col_ == col) return;
  // The ways are weighed by their sizes, and only the shortest is written: a
  // relative move, a carriage return and a relative move, or a cursor address
  // (on a tie the relative move before the return, the address before both).
  enum class Way { kAddress, kRelative, kReturn } way = Way::kAddress;
  std::size_t best = kNoWay;
  if (row_ >= 0) {
    const std::size_t down = VerticalSize(row_, row);
    if (down != kNoWay) {
      const std::size_t across = AcrossSize(row, col_, col);
      if (across != kNoWay) {
        best = down + across;
        way = Way::kRelative;
      }
      if (col < col_) {
        const std::size_t from_start = AcrossSize(row, 0, col);
        if (from_start != kNoWay && caps_.cr.size() + down + from_start < best) {
          best = caps_.cr.size() + down + from_start;
          way = Way::kReturn;
        }
      }
    }
  }
  if (way != Way::kAddress && caps_.cup.Size(row, col) <= best) way = Way::kAddress;
  switch (way) {
    case Way::kAddress:
      caps_.cup.Append(out, row, col);
      break;
    case Way::kRelative:
      Vertical(row_, row, out);
      Across(row, col_, col, out);
      break;
    case Way::kReturn:
      out += caps_.cr;
      Vertical(row_, row, out);
      Across(row, 0, col, out);
      break;
  }
  row_ = row;
  col_ = col;
}

void ScreenWriter::Clear(const Pen& pen, std::string& out) {
  UsePen(pen, out);
  if (caps_.clear.empty())
    caps_.cup.Append(out, 0, 0);
  else
    out += caps_.clear;
  bool known = !caps_.clear.empty() && CanErase(pen);
  for (Shown& s : shown_) s = Shown{Glyph{' ', pen_}, known};
  row_ = col_ = 0;
}

void ScreenWriter::DrawRow(int row, const Glyph* cells, int from, int to, std::string& out) {
  for (int c = from; c < to; ++c) {
    const Glyph& want = cells[c];
    if (Same(At(row, c), want)) continue;
    if (row == kRows - 1 && c == kCols - 1 && caps_.last_cell_scrolls) continue;
    const bool blank = BlankByte(want.ch);
    if (blank && CanErase(want.pen) && (caps_.ech || !caps_.el.empty())) {
      int end = c, changed = 0;
      while (end < to && BlankByte(cells[end].ch) &&
             Backdrop(cells[end].pen) == Backdrop(want.pen)) {
        if (!Same(At(row, end), cells[end])) ++changed;
        ++end;
      }
      const bool to_end = end == kCols && !caps_.el.empty();
      if (changed >= kEraseRun && (to_end || caps_.ech)) {
        MoveTo(row, c, out);
        UseBackdrop(want.pen, out);
        if (to_end)
          out += caps_.el;
        else
          caps_.ech.Append(out, end - c);
        for (int k = c; k < end; ++k) At(row, k) = Shown{Glyph{' ', pen_}, true};
        c = end - 1;
        continue;
      }
    }
    MoveTo(row, c, out);
    if (blank) {
      UseBackdrop(want.pen, out);
      out += ' ';
    } else {
      UsePen(want.pen, out);
      out += GlyphUtf8(want.ch);
    }
    At(row, c) = Shown{Glyph{blank ? uint8_t{' '} : want.ch, pen_}, true};
    if (c == kCols - 1) {
      row_ = col_ = -1;  // at the margin terminals differ: the next move is absolute
    } else {
      col_ = c + 1;
    }
  }
}

}  // namespace dk::term
