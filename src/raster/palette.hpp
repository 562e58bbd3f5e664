// The 16 colours of a PC colour text screen (CGA), indexed by colour number.
#pragma once

#include <array>
#include <cstdint>

namespace dk::raster {

// 0xRRGGBB. Colour 6 is brown (0xAA5500), not dark yellow.
inline constexpr std::array<uint32_t, 16> kCgaRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The colour as an opaque ARGB8888 value (0xAARRGGBB).
constexpr uint32_t CgaArgb(int index) { return 0xFF000000u | kCgaRgb[index & 15]; }

}  // namespace dk::raster
