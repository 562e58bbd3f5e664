// What the terminal shows and the bytes that change it: a cell is sent only when
// it looks different (a blank only when its background differs), the pen only
// when the next cell needs another one, and the cursor goes the cheapest way
// (absolute, relative, a carriage return, or writing over cells that already show
// what they would be written with).
#include "terminal/screen_writer.hpp"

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

// The shorter of n single steps and one parameterised move (of which no move is
// shorter than many_min); false when neither exists. Only the shorter one is built.
bool Steps(const std::string& one, const std::function<std::string(int)>& many,
           std::size_t many_min, int n, std::string& out) {
  if (!one.empty() && (!many || one.size() * static_cast<std::size_t>(n) <= many_min)) {
    Repeat(one, n, out);
    return true;
  }
  std::string by_many = many ? many(n) : std::string();
  if (one.empty() && by_many.empty()) return false;
  if (!one.empty() &&
      (by_many.empty() || one.size() * static_cast<std::size_t>(n) <= by_many.size()))
    Repeat(one, n, out);
  else
    out += by_many;
  return true;
}

}  // namespace

std::string_view GlyphUtf8(uint8_t ch) {
  const Utf8Table& t = Table();
  return {t.bytes[ch].data(), t.size[ch]};
}

ScreenWriter::ScreenWriter(TermCaps caps) : caps_(std::move(caps)) {
  auto one_cell = [](const std::function<std::string(int)>& many) {
    return many ? many(1).size() : std::size_t{0};
  };
  cud_min_ = one_cell(caps_.cud);
  cuu_min_ = one_cell(caps_.cuu);
  cuf_min_ = one_cell(caps_.cuf);
  cub_min_ = one_cell(caps_.cub);
}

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

bool ScreenWriter::Vertical(int from, int to, std::string& out) const {
  if (to > from) return Steps(caps_.cud1, caps_.cud, cud_min_, to - from, out);
  if (to < from) return Steps(caps_.cuu1, caps_.cuu, cuu_min_, from - to, out);
  return true;
}

bool ScreenWriter::Across(int row, int from, int to, std::string& out) const {
  if (to == from) return true;
  if (to < from) return Steps(caps_.cub1, caps_.cub, cub_min_, from - to, out);
  std::string moved;
  bool has_move = Steps(caps_.cuf1, caps_.cuf, cuf_min_, to - from, moved);
  // Writing the cells in between again, when they show what the pen would write.
  std::string over;
  bool can_write = pen_known_;
  for (int c = from; can_write && c < to; ++c) {
    const Shown& s = At(row, c);
    if (!s.known) {
      can_write = false;
    } else if (BlankByte(s.glyph.ch)) {
      can_write = Backdrop(s.glyph.pen) == Backdrop(pen_);
      over += ' ';
    } else {
      can_write = s.glyph.pen == pen_;
      over += GlyphUtf8(s.glyph.ch);
    }
    if (has_move && over.size() >= moved.size()) can_write = false;
  }
  if (can_write) {
    out += over;
    return true;
  }
  if (!has_move) return false;
  out += moved;
  return true;
}

void ScreenWriter::MoveTo(int row, int col, std::string& out) {
  if (row_ == row && col_ == col) return;
  // The relative ways first; a cursor address only when it can be shorter.
  std::string best;
  bool relative = false;
  if (row_ >= 0) {
    std::string path;
    if (Vertical(row_, row, path) && Across(row, col_, col, path)) {
      best = std::move(path);
      relative = true;
    }
    path = caps_.cr;
    if (col < col_ && Vertical(row_, row, path) && Across(row, 0, col, path) &&
        (!relative || path.size() < best.size())) {
      best = std::move(path);
      relative = true;
    }
  }
  if (!relative || best.size() >= caps_.cup_min) {
    std::string cup = caps_.cup(row, col);
    if (!relative || cup.size() <= best.size()) best = std::move(cup);
  }
  out += best;
  row_ = row;
  col_ = col;
}

void ScreenWriter::Clear(const Pen& pen, std::string& out) {
  UsePen(pen, out);
  out += caps_.clear.empty() ? caps_.cup(0, 0) : caps_.clear;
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
        out += to_end ? caps_.el : caps_.ech(end - c);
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
