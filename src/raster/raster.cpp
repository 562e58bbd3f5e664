/*
 * Draws the console's cells into an image of palette indices and converts parts of that image to
 * 32-bit pixels. Update picks the cells that may have changed, Refresh compares what each should
 * show with what was last drawn there, and DrawCell paints those that differ, eight pixels at a
 * time. The copies of cells, blink phase and cursor kept from one update decide what the next one
 * looks at. The two converters work on any index image of the same size and clip the rectangle
 * they are given.
 */
#include "raster/raster.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "raster/palette.hpp"

namespace dk::raster {

Raster::Raster() = default;

namespace {

// Each glyph row's 8 bits spread to 8 bytes, 0xFF where a bit is set, the leftmost
// pixel first in memory.
constexpr std::array<uint64_t, 256> MakeSpread() {
  std::array<uint64_t, 256> t{};
  for (int bits = 0; bits < 256; ++bits) {
    uint64_t v = 0;
    for (int x = 0; x < 8; ++x) {
      // Pixel x goes to byte x counted from the low end: bits 0x81 give 0xFF000000000000FF, the
      // outer two pixels.
      if (bits & (0x80 >> x)) v |= uint64_t{0xFF} << (8 * x);
    }
    t[bits] = v;
  }
  return t;
}
constexpr std::array<uint64_t, 256> kSpread = MakeSpread();

// The byte order above is that of a little-endian machine; elsewhere it is turned.
uint64_t InMemoryOrder(uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) {
    uint64_t r = 0;
    for (int k = 0; k < 8; ++k) r |= ((v >> (8 * k)) & 0xFF) << (8 * (7 - k));
    return r;
  }
  return v;
}

}  // namespace

void Raster::DrawCell(int col, int row, uint32_t drawn) {
  const uint8_t ch = static_cast<uint8_t>(drawn);
  const uint8_t attr = static_cast<uint8_t>(drawn >> 8);
  // Multiplying by this copies a colour number into all eight bytes: 7 becomes 0x0707070707070707.
  constexpr uint64_t kEachByte = 0x0101010101010101u;
  const uint64_t fg = kEachByte * static_cast<uint64_t>(Attr::Fg(attr));
  const uint64_t bg = kEachByte * static_cast<uint64_t>(Attr::Bg(attr));
  static constexpr Glyph kBlank{};
  const Glyph& g = (drawn & kGlyphOn) ? kGlyphs[ch] : kBlank;
  // The cell's top left pixel: column 2, row 1 start at 16 * 640 + 16 = 10256.
  uint8_t* p = image_.data() + (row * kGlyphHeight) * kWidth + col * kGlyphWidth;
  for (int y = 0; y < kGlyphHeight; ++y, p += kWidth) {
    uint8_t bits = g[y];
    // Replaces the glyph's bits, so the cursor is a full line in the foreground colour even while
    // a blinking character is hidden.
    if ((drawn & kCursorOn) && y >= kCursorFirstRow && y <= kCursorLastRow) bits = 0xFF;
    const uint64_t mask = InMemoryOrder(kSpread[bits]);
    const uint64_t pixels = (fg & mask) | (bg & ~mask);
    std::memcpy(p, &pixels, sizeof pixels);
  }
}

void Raster::Refresh(int i, const Cell& c, uint32_t blink_off, int cursor, Damage& damage) {
  // Byte 0x41 with attribute 0x1F packs to 0x1F41, and to 0x11F41 with the glyph shown.
  uint32_t d = c.ch | (uint32_t{c.attr} << 8);
  if ((c.attr & blink_off) == 0) d |= kGlyphOn;
  if (i == cursor) d |= kCursorOn;
  // Also makes a second call for the same cell in one update harmless, unless all_ is set.
  if (d == drawn_[i] && !all_) return;
  drawn_[i] = d;
  const int row = i / kCols, col = i % kCols;
  DrawCell(col, row, d);
  if (damage.cells++ == 0) {
    damage.rect = {col, row, col, row};  // corners in cells until the end
  } else {
    damage.rect.x = std::min(damage.rect.x, col);
    damage.rect.w = std::max(damage.rect.w, col);
    damage.rect.y = std::min(damage.rect.y, row);
    damage.rect.h = std::max(damage.rect.h, row);
  }
  damage.rows |= 1u << row;
}

Damage Raster::Update(const Console& console, bool blink_visible, Cursor cursor) {
  static_assert(sizeof(Cell) == 2, "cells are compared as bytes");
  const int cur_col = console.CursorCol(), cur_row = console.CursorRow();
  const bool cursor_drawn = cursor.shown && cursor.on && cur_col >= 1 && cur_col <= kCols &&
                            cur_row >= 1 && cur_row <= kRows;
  // From 1-based to 0-based: column 5, row 2 is cell 84. A hidden or outside cursor is -1, which
  // matches no cell.
  const int cur = cursor_drawn ? (cur_row - 1) * kCols + (cur_col - 1) : -1;
  // Bit 7 of the attribute marks a blinking cell; a zero mask leaves every glyph shown.
  const uint32_t blink_off = blink_visible ? 0 : 0x80;
  // The cells lie row by row in one array.
  const Cell* cells = &console.At(1, 1);
  Damage damage;
  if (all_ || blink_visible != seen_blink_visible_) {
    // Every cell may show something else: blinking cells lie anywhere.
    for (int i = 0; i < kCols * kRows; ++i) Refresh(i, cells[i], blink_off, cur, damage);
  } else {
    // Only rows whose cells changed, and the cursor's old and new cells.
    for (int row = 0; row < kRows; ++row) {
      const int first = row * kCols;
      // The blink phase is the same as last time here, so equal cells look the same except for the
      // cursor, handled below.
      if (std::memcmp(cells + first, seen_.data() + first, kCols * sizeof(Cell)) == 0) continue;
      for (int i = first; i < first + kCols; ++i) Refresh(i, cells[i], blink_off, cur, damage);
    }
    // The old cell has to lose its cursor line even when its text did not change. Either index may
    // be -1.
    for (int i : {seen_cursor_, cur}) {
      if (i >= 0 && i < kCols * kRows) Refresh(i, cells[i], blink_off, cur, damage);
    }
  }
  std::memcpy(seen_.data(), cells, sizeof seen_);
  seen_blink_visible_ = blink_visible;
  seen_cursor_ = cur;
  // Cleared only after the loops, because Refresh reads it to draw cells that compare equal.
  all_ = false;
  if (damage.cells != 0) {
    const Rect c = damage.rect;  // corner cells
    // Both corners are inclusive, hence the + 1: columns 2 to 4 give x 16 and width 24.
    damage.rect = {c.x * kGlyphWidth, c.y * kGlyphHeight, (c.w - c.x + 1) * kGlyphWidth,
                   (c.h - c.y + 1) * kGlyphHeight};
  }
  return damage;
}

namespace {

// Clips r to the image.
Rect Clip(Rect r) {
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  // A rectangle wholly outside ends up with size 0, and the converters' loops then do nothing.
  const int x1 = std::min(r.x + r.w, kWidth), y1 = std::min(r.y + r.h, kHeight);
  return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

}  // namespace

void ToArgb8888(const uint8_t* indices, Rect r, uint32_t* dst, int pitch) {
  static constexpr auto kArgb = [] {
    std::array<uint32_t, 16> t{};
    for (int i = 0; i < 16; ++i) t[i] = CgaArgb(i);
    return t;
  }();
  const Rect c = Clip(r);
  // dst is pixel (r.x, r.y): a clipped corner moves it along.
  auto* base = reinterpret_cast<uint8_t*>(dst) + (c.y - r.y) * pitch + (c.x - r.x) * 4;
  for (int y = 0; y < c.h; ++y) {
    const uint8_t* src = indices + (c.y + y) * kWidth + c.x;
    auto* out = reinterpret_cast<uint32_t*>(base + y * pitch);
    for (int x = 0; x < c.w; ++x) out[x] = kArgb[src[x] & 15];
  }
}

void ToRgba(const uint8_t* indices, Rect r, uint8_t* dst, int pitch) {
  const Rect c = Clip(r);
  // As above, dst belongs to the unclipped corner: with r.x at -8 the first 32 bytes of a row are
  // skipped and left untouched.
  uint8_t* base = dst + (c.y - r.y) * pitch + (c.x - r.x) * 4;
  for (int y = 0; y < c.h; ++y) {
    const uint8_t* src = indices + (c.y + y) * kWidth + c.x;
    uint8_t* out = base + y * pitch;
    for (int x = 0; x < c.w; ++x) {
      const uint32_t rgb = kCgaRgb[src[x] & 15];
      // Written byte by byte, so the order is R, G, B, A whatever the machine's byte order.
      out[4 * x + 0] = static_cast<uint8_t>(rgb >> 16);
      out[4 * x + 1] = static_cast<uint8_t>(rgb >> 8);
      out[4 * x + 2] = static_cast<uint8_t>(rgb);
      out[4 * x + 3] = 0xFF;
    }
  }
}

}  // namespace dk::raster
