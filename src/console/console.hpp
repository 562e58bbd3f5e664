// The emulated PC text console: 80x25 cells of one code page 862 byte and one
// attribute, the current attribute, the window, the cursor, the writes with their
// control bytes, wrapping and scrolling, number formatting, and the pending I/O
// error latch. Pure: no terminal, no files. All positions are 1-based.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace dk {

// A PC attribute byte: bits 0-3 foreground, 4-6 background, 7 blink.
struct Attr {
  static constexpr uint8_t Make(int fg, int bg, bool blink) {
    return static_cast<uint8_t>((fg & 15) | ((bg & 7) << 4) | (blink ? 0x80 : 0));
  }
  static constexpr int Fg(uint8_t a) { return a & 15; }
  static constexpr int Bg(uint8_t a) { return (a >> 4) & 7; }
  static constexpr bool Blink(uint8_t a) { return (a & 0x80) != 0; }
};

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = Attr::Make(7, 0, false);
  bool operator==(const Cell&) const = default;
};

class Console {
 public:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  Console() { Reset(); }

  // Start-up state: blank screen, whole-screen window, cursor home, yellow on black.
  void Reset();

  void Window(int x1, int y1, int x2, int y2);
  void ClrScr();
  void GotoXY(int x, int y);
  int WhereX() const { return cur_x_ - win_x1_ + 1; }
  int WhereY() const { return cur_y_ - win_y1_ + 1; }
  void TextColor(int c);
  void TextBackground(int c);
  uint8_t TextAttr() const { return attr_; }
  void SetTextAttr(uint8_t a) { attr_ = a; }

  // Writes bytes at the cursor; nothing at all while an I/O error is pending.
  void Write(std::string_view bytes);
  void Write(char c) { Write(std::string_view(&c, 1)); }
  void WriteInt(long v, int width = 0) { Write(FormatInt(v, width)); }
  // decimals < 0: exponent notation.
  void WriteReal(double v, int width, int decimals = -1) { Write(FormatReal(v, width, decimals)); }

  // Absolute cell access, 1-based column and row.
  const Cell& At(int col, int row) const { return cells_[(row - 1) * kCols + (col - 1)]; }
  Cell& MutableAt(int col, int row) { return cells_[(row - 1) * kCols + (col - 1)]; }
  // Absolute cursor position.
  int CursorCol() const { return cur_x_; }
  int CursorRow() const { return cur_y_; }
  int WinX1() const { return win_x1_; }
  int WinY1() const { return win_y1_; }
  int WinX2() const { return win_x2_; }
  int WinY2() const { return win_y2_; }

  // Rows changed since the renderer last took them (bit r-1 for row r).
  uint32_t TakeDirtyRows() {
    uint32_t d = dirty_;
    dirty_ = 0;
    return d;
  }
  bool Dirty() const { return dirty_ != 0; }
  void MarkAllDirty() { dirty_ = (1u << kRows) - 1; }

  // Called for byte 7.
  std::function<void()> on_bell;

  // The pending I/O error: 0 when none. Writes and file operations do nothing
  // while it is set; the menu code tests it and stops the program. The first
  // error stays until it is cleared.
  int IOError() const { return io_result_; }
  void SetIOError(int code) {
    if (io_result_ == 0) io_result_ = code;
  }
  void ClearIOError() { io_result_ = 0; }

  // The text of Write(i : w) and Write(r : w : d) / Write(r : w).
  static std::string FormatInt(long v, int width);
  static std::string FormatReal(double v, int width, int decimals = -1);

 private:
  void PutGlyph(uint8_t ch);
  void NewLine();
  void ScrollUp();
  void ClearRect(int x1, int y1, int x2, int y2);
  void Touch(int row) { dirty_ |= 1u << (row - 1); }

  int io_result_ = 0;

  std::array<Cell, kCols * kRows> cells_{};
  uint8_t attr_ = Attr::Make(14, 0, false);
  int win_x1_ = 1, win_y1_ = 1, win_x2_ = kCols, win_y2_ = kRows;
  int cur_x_ = 1, cur_y_ = 1;  // absolute
  uint32_t dirty_ = 0;
};

// Rounds half away from zero, on the exact decimal value of v, to `decimals` places,
// and returns the digits with the decimal point (no sign); sets negative.
std::string FixedDigits(double v, int decimals, bool& negative);

}  // namespace dk
