// RGB pictures read from and written to PNG (Debian's stb_image / stb_image_write),
// and their comparison pixel for pixel, for the golden pictures of the screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dk::test {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, row by row
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
};

// The picture from 640x400 palette indices (dk::raster::Raster::Indices).
RgbImage FromIndices(const uint8_t* indices);

// Reads a PNG (any channels; alpha dropped). On failure `error` says why and the
// picture is empty.
RgbImage ReadPng(const std::filesystem::path& path, std::string& error);
bool WritePng(const std::filesystem::path& path, const RgbImage& image);

// The outcome of comparing a capture with a golden picture.
struct Comparison {
  bool same = false;
  int scale = 1;                   // capture pixels per golden pixel, each way
  int offset_x = 0, offset_y = 0;  // where the golden's top-left lands in the capture
  long differing = 0;              // golden pixels whose block in the capture differs
  std::string message;             // what differs (first pixel, count), or the geometry
};

// Compares `capture` with `golden` pixel for pixel. The capture may show the
// golden scaled by an integer factor (each golden pixel a scale x scale block),
// centred in a larger black frame; scale 0 finds the largest factor that fits.
Comparison Compare(const RgbImage& golden, const RgbImage& capture, int scale = 0);

}  // namespace dk::test
