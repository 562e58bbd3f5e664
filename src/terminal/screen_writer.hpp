// The terminal's side of the screen: what it shows cell by cell, where its cursor
// stands and which pen is set, and the short byte strings that bring it to the
// console's picture. It knows the terminal only by its control strings, so it
// can be checked on its own against a model of a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "terminal/render_rules.hpp"

namespace dk::term {

// The terminal's control strings (terminfo), empty where it has none; the ones
// with parameters are functions of them. Rows and columns count from 0.
struct TermCaps {
  std::function<std::string(int row, int col)> cup;  // required
  // No cursor address is shorter than this (0: not known), so a relative move
  // shorter still is taken without expanding one.
  std::size_t cup_min = 0;
  std::function<std::string(int n)> cuf, cub, cuu, cud, ech;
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
  // Cursor movements from where it is, false when the terminal has no way.
  bool Vertical(int from, int to, std::string& out) const;
  bool Across(int row, int from, int to, std::string& out) const;

  TermCaps caps_;
  // The length of each parameterised move by one cell (0: none), the shortest any
  // of its moves can be: single steps no longer than that need no move built.
  std::size_t cud_min_ = 0, cuu_min_ = 0, cuf_min_ = 0, cub_min_ = 0;
  std::array<Shown, kRows * kCols> shown_{};
  int row_ = -1, col_ = -1;  // the cursor; -1: not known
  Pen pen_;
  bool pen_known_ = false;
};

// The UTF-8 bytes of a code page 862 byte's glyph (a blank byte gives a space).
std::string_view GlyphUtf8(uint8_t ch);

}  // namespace dk::term
