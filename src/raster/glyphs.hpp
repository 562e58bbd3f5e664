// The 8x16 glyphs of the 256 code page 862 characters, taken from GNU Unifont when
// the program is built (the table's definition is generated into the build tree).
#pragma once

#include <array>
#include <cstdint>

namespace dk::raster {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

// One byte per pixel row, the top row first, the high bit the leftmost pixel.
using Glyph = std::array<uint8_t, kGlyphHeight>;

// Indexed by the code page 862 byte. Bytes 0x00 and 0xFF are blank.
extern const std::array<Glyph, 256> kGlyphs;

}  // namespace dk::raster
