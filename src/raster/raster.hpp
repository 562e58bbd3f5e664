// The PC text screen as pixels: the console's 80x25 cells drawn into a 640x400
// image of palette indices (8x16 glyphs, CGA colours), with the blink and the
// cursor of a PC. Keeps its own copy of what it drew, so each update re-rasters
// only the cells whose picture changed and says which part of the image that is.
// Pure: no window, no files; shared by the desktop window and the browser.
#pragma once

#include <array>
#include <cstdint>

#include "console/console.hpp"
#include "raster/glyphs.hpp"

namespace dk::raster {

inline constexpr int kCols = Console::kCols;
inline constexpr int kRows = Console::kRows;
inline constexpr int kWidth = kCols * kGlyphWidth;    // 640
inline constexpr int kHeight = kRows * kGlyphHeight;  // 400
// The cursor is the underline on these pixel rows of its cell.
inline constexpr int kCursorFirstRow = 14;
inline constexpr int kCursorLastRow = 15;

// A rectangle of the image in pixels.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Empty() const { return w <= 0 || h <= 0; }
  bool operator==(const Rect&) const = default;
};

inline constexpr Rect kFullScreen{0, 0, kWidth, kHeight};

// The cursor as the front end shows it: at the console's cursor cell
// (Console::CursorCol/CursorRow), when `shown` (the course is waiting for a key)
// and in the `on` phase of its own blink.
struct Cursor {
  bool shown = false;
  bool on = false;
};

// What one update re-rastered.
struct Damage {
  uint32_t rows = 0;  // bit r-1 for each screen row r with a re-rastered cell
  Rect rect;          // bounding box of the re-rastered cells; empty when none
  int cells = 0;      // how many cells were re-rastered
  bool Any() const { return cells != 0; }
};

class Raster {
 public:
  // The image starts black; the first Update draws every cell.
  Raster();

  // Brings the image up to date with the console. blink_visible: the phase in which
  // blinking cells show their character (in the other only their background).
  // Only cells whose byte, attribute, blink visibility or cursor changed since the
  // last update are re-rastered.
  Damage Update(const Console& console, bool blink_visible, Cursor cursor);

  // Palette indices (0-15), kWidth x kHeight, row by row, kWidth bytes a row.
  const uint8_t* Indices() const { return image_.data(); }
  uint8_t Index(int x, int y) const { return image_[y * kWidth + x]; }

 private:
  // What a cell's pixels show, packed: byte, attribute, whether the glyph is
  // drawn (kGlyphOn) and whether the cursor is (kCursorOn).
  static constexpr uint32_t kGlyphOn = 1u << 16, kCursorOn = 1u << 17;
  void DrawCell(int col, int row, uint32_t drawn);
  // Re-rasters cell i (0-based, row by row) when what it shows changed.
  void Refresh(int i, const Cell& c, uint32_t blink_off, int cursor, Damage& damage);

  std::array<uint32_t, kCols * kRows> drawn_{};
  // The console's cells as last seen, to find changed rows with one comparison
  // each; the blink phase and the cursor cell (-1: none) they were drawn with.
  std::array<Cell, kCols * kRows> seen_{};
  bool seen_blink_visible_ = true;
  int seen_cursor_ = -1;
  std::array<uint8_t, kWidth * kHeight> image_{};
  bool all_ = true;
};

// Converts rectangle r of an index image (kWidth x kHeight, as Raster::Indices) to
// 32-bit pixels. `dst` is where pixel (r.x, r.y) goes and `pitch` the bytes from
// one destination row to the next (as SDL_LockTexture / SDL_UpdateTexture take them).
// ARGB8888: one native-endian uint32_t 0xAARRGGBB a pixel (SDL_PIXELFORMAT_ARGB8888).
void ToArgb8888(const uint8_t* indices, Rect r, uint32_t* dst, int pitch);
// RGBA: four bytes R, G, B, A a pixel (a canvas ImageData).
void ToRgba(const uint8_t* indices, Rect r, uint8_t* dst, int pitch);

}  // namespace dk::raster
