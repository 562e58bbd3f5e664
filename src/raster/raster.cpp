#include "raster/raster.hpp"

#include <algorithm>

#include "raster/palette.hpp"

namespace dk::raster {

Raster::Raster() = default;

void Raster::DrawCell(int col, int row, const Drawn& d) {
  const uint8_t fg = static_cast<uint8_t>(Attr::Fg(d.attr));
  const uint8_t bg = static_cast<uint8_t>(Attr::Bg(d.attr));
  // Each pixel row of the cell is one of 256 bit patterns; a blank glyph is all 0.
  static constexpr Glyph kBlank{};
  const Glyph& g = d.glyph_on ? kGlyphs[d.ch] : kBlank;
  uint8_t* p = image_.data() + (row * kGlyphHeight) * kWidth + col * kGlyphWidth;
  for (int y = 0; y < kGlyphHeight; ++y, p += kWidth) {
    uint8_t bits = g[y];
    if (d.cursor_on && y >= kCursorFirstRow && y <= kCursorLastRow) bits = 0xFF;
    for (int x = 0; x < kGlyphWidth; ++x) p[x] = (bits & (0x80 >> x)) ? fg : bg;
  }
}

Damage Raster::Update(const Console& console, bool blink_visible, Cursor cursor) {
  const int cur_col = console.CursorCol() - 1;
  const int cur_row = console.CursorRow() - 1;
  const bool cursor_drawn = cursor.shown && cursor.on;
  Damage damage;
  int min_col = kCols, max_col = -1, min_row = kRows, max_row = -1;
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      const Cell& c = console.At(col + 1, row + 1);
      Drawn d;
      d.ch = c.ch;
      d.attr = c.attr;
      d.glyph_on = !Attr::Blink(c.attr) || blink_visible;
      d.cursor_on = cursor_drawn && col == cur_col && row == cur_row;
      Drawn& old = drawn_[row * kCols + col];
      if (!all_ && old == d) continue;
      old = d;
      DrawCell(col, row, d);
      ++damage.cells;
      damage.rows |= 1u << row;
      min_col = std::min(min_col, col);
      max_col = std::max(max_col, col);
      min_row = std::min(min_row, row);
      max_row = std::max(max_row, row);
    }
  }
  all_ = false;
  if (damage.cells != 0) {
    damage.rect = {min_col * kGlyphWidth, min_row * kGlyphHeight,
                   (max_col - min_col + 1) * kGlyphWidth, (max_row - min_row + 1) * kGlyphHeight};
  }
  return damage;
}

namespace {

// Clips r to the image.
Rect Clip(Rect r) {
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.w, kWidth), y1 = std::min(r.y + r.h, kHeight);
  return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

}  // namespace

void ToArgb8888(const uint8_t* indices, Rect r, uint32_t* dst, int pitch) {
  const Rect c = Clip(r);
  // dst is pixel (r.x, r.y): a clipped corner moves it along.
  auto* base = reinterpret_cast<uint8_t*>(dst) + (c.y - r.y) * pitch + (c.x - r.x) * 4;
  for (int y = 0; y < c.h; ++y) {
    const uint8_t* src = indices + (c.y + y) * kWidth + c.x;
    auto* out = reinterpret_cast<uint32_t*>(base + y * pitch);
    for (int x = 0; x < c.w; ++x) out[x] = CgaArgb(src[x]);
  }
}

void ToRgba(const uint8_t* indices, Rect r, uint8_t* dst, int pitch) {
  const Rect c = Clip(r);
  uint8_t* base = dst + (c.y - r.y) * pitch + (c.x - r.x) * 4;
  for (int y = 0; y < c.h; ++y) {
    const uint8_t* src = indices + (c.y + y) * kWidth + c.x;
    uint8_t* out = base + y * pitch;
    for (int x = 0; x < c.w; ++x) {
      const uint32_t rgb = kCgaRgb[src[x] & 15];
      out[4 * x + 0] = static_cast<uint8_t>(rgb >> 16);
      out[4 * x + 1] = static_cast<uint8_t>(rgb >> 8);
      out[4 * x + 2] = static_cast<uint8_t>(rgb);
      out[4 * x + 3] = 0xFF;
    }
  }
}

}  // namespace dk::raster
