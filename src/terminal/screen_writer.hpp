// The terminal's side of the screen: what it shows cell by cell, where its cursor
// stands and which pen is set, and the short byte strings that bring it to the
// console's picture. It knows the terminal only by its control strings, so it
// can be checked on its own against a model of a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "terminal/param_string.hpp"
#include "terminal/render_rules.hpp"

namespace dk::term {

// The terminal's control strings (terminfo), empty where it has none. Rows and
// columns count from 0.
struct TermCaps {
  ParamString cup;                      // (row, col); required
  ParamString cuf, cub, cuu, cud, ech;  // (n)
  std::string cr = "\r", cuf1, cub1, cuu1, cud1, el, clear;
  std::string sgr0, bold, rev;
  std::vector<std::string> setaf, setab;  // by curses colour number
  // Erasing fills with the background colour in force.
  bool bce = false;
  // Writing the bottom-right cell would scroll the screen (automatic margins
  // without the xenl delay, and no way to turn them off): it is never written.
  bool last_cell_scrolls = false;
};

class ScreenWriter {
 public:
  static constexpr int kRows = 25, kCols = 80;

  explicit ScreenWriter(TermCaps caps);

  // Forgets what the terminal shows, where its cursor is and its pen (after
  // something else drew on it).
  void Forget();
  // Appends the bytes that clear the terminal in `pen`; the cursor goes home.
  void Clear(const Pen& pen, std::string& out);
  // Appends the bytes that make row `row` show `cells` (kCols of them): only the
  // cells that look different are sent.
  void DrawRow(int row, const Glyph* cells, std::string& out) {
    DrawRow(row, cells, 0, kCols, out);
  }
  // The same for columns from..to-1 only: cells[from..to-1] are looked at, the
  // rest of the row is taken to show what it shows.
  void DrawRow(int row, const Glyph* cells, int from, int to, std::string& out);
  // Appends the shortest move of the cursor to (row, col).
  void MoveTo(int row, int col, std::string& out);

  bool CursorAt(int row, int col) const { return row_ == row && col_ == col; }
  const TermCaps& Caps() const { return caps_; }

 private:
  struct Shown {
    Glyph glyph;
    bool known = false;
  };

  Shown& At(int row, int col) { return shown_[static_cast<std::size_t>(row * kCols + col)]; }
  const Shown& At(int row, int col) const {
    return shown_[static_cast<std::size_t>(row * kCols + col)];
  }
  static bool Same(const Shown& s, const Glyph& g);
  void UsePen(const Pen& want, std::string& out);
  void UseBackdrop(const Pen& want, std::string& out);
  bool CanErase(const Pen& pen) const;
  // Cursor movements from where it is: the bytes they take (kNoWay when the
  // terminal has none), and the bytes themselves.
  static constexpr std::size_t kNoWay = SIZE_MAX;
  std::size_t VerticalSize(int from, int to) const;
  void Vertical(int from, int to, std::string& out) const;
  // Moving right may also write the cells in between again, when they show what
  // the pen would write: OverSize is what that takes, kNoWay when it cannot or
  // when it would take `limit` bytes or more.
  std::size_t OverSize(int row, int from, int to, std::size_t limit) const;
  std::size_t AcrossSize(int row, int from, int to) const;
  void Across(int row, int from, int to, std::string& out) const;

  TermCaps caps_;
  std::array<Shown, kRows * kCols> shown_{};
  int row_ = -1, col_ = -1;  // the cursor; -1: not known
  Pen pen_;
  bool pen_known_ = false;
};

// The UTF-8 bytes of a code page 862 byte's glyph (a blank byte gives a space).
std::string_view GlyphUtf8(uint8_t ch);

}  // namespace dk::term
