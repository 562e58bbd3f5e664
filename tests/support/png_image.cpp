// PNG through Debian's stb (libstb-dev), and the pixel comparison.
#include "support/png_image.hpp"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>

#include "raster/raster.hpp"

namespace dk::test {

RgbImage FromIndices(const uint8_t* indices) {
  using raster::kHeight;
  using raster::kWidth;
  // ToRgba fills four bytes a pixel with a row stride of kWidth * 4, so this buffer must hold the
  // whole screen before the loop below drops each fourth byte.
  std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
  raster::ToRgba(indices, raster::kFullScreen, rgba.data(), kWidth * 4);
  RgbImage img{kWidth, kHeight, std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight * 3)};
  for (size_t i = 0, n = static_cast<size_t>(kWidth) * kHeight; i < n; ++i) {
    img.rgb[3 * i] = rgba[4 * i];
    img.rgb[3 * i + 1] = rgba[4 * i + 1];
    img.rgb[3 * i + 2] = rgba[4 * i + 2];
  }
  return img;
}

RgbImage ReadPng(const std::filesystem::path& path, std::string& error) {
  int w = 0, h = 0, channels = 0;
  // The final 3 makes stb deliver three bytes a pixel whatever the file holds; `channels` only
  // receives the file's own count, so the size below must use 3.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 3);
  if (!data) {
    error = path.string() + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
    return {};
  }
  RgbImage img{w, h, std::vector<uint8_t>(data, data + static_cast<size_t>(w) * h * 3)};
  // The pixels were copied into the vector above, so stb's buffer can go back here.
  stbi_image_free(data);
  // Callers tell success by an empty `error` and may reuse the string from an earlier read.
  error.clear();
  return img;
}

bool WritePng(const std::filesystem::path& path, const RgbImage& image) {
  // The last argument is the row stride in bytes: rows are packed, with no padding.
  return stbi_write_png(path.c_str(), image.width, image.height, 3, image.rgb.data(),
                        image.width * 3) != 0;
}

namespace {

std::string Hex(uint32_t rgb) {
  // Exactly a '#', six digits and the terminating null; the mask below keeps the number to six
  // digits.
  char s[8];
  std::snprintf(s, sizeof s, "#%06X", rgb & 0xFFFFFF);
  return s;
}

// At does no bounds check, so the caller must make sure that the scaled golden fits at this
// offset. With k = 2 and offset 10,5, golden pixel (3,1) is compared with capture columns 16 to 17
// and rows 7 to 8.
Comparison CompareAt(const RgbImage& golden, const RgbImage& capture, int k, int ox, int oy) {
  Comparison c;
  c.scale = k;
  c.offset_x = ox;
  c.offset_y = oy;
  std::string first;
  for (int y = 0; y < golden.height; ++y) {
    for (int x = 0; x < golden.width; ++x) {
      const uint32_t want = golden.At(x, y);
      for (int dy = 0; dy < k; ++dy) {
        // Declared outside the loop so that after a break it still names the mismatching column;
        // reaching k means this row of the block matched.
        int dx = 0;
        for (; dx < k; ++dx)
          if (capture.At(ox + x * k + dx, oy + y * k + dy) != want) break;
        if (dx == k) continue;
        if (c.differing++ == 0) {
          const int cx = ox + x * k + dx, cy = oy + y * k + dy;
          first = "first at golden pixel (" + std::to_string(x) + "," + std::to_string(y) +
                  ") [cell column " + std::to_string(x / 8 + 1) + ", row " +
                  std::to_string(y / 16 + 1) + "]: golden " + Hex(want) + ", capture pixel (" +
                  std::to_string(cx) + "," + std::to_string(cy) + ") " + Hex(capture.At(cx, cy));
        }
        // One bad capture pixel settles the whole block, so `differing` counts golden pixels, not
        // capture pixels.
        break;
      }
    }
  }
  const std::string geometry =
      "scale " + std::to_string(k) + ", offset " + std::to_string(ox) + "," + std::to_string(oy);
  c.same = c.differing == 0;
  if (c.same) {
    c.message = "same pixels (" + geometry + ")";
  } else {
    c.message = std::to_string(c.differing) + " of " +
                std::to_string(static_cast<long>(golden.width) * golden.height) +
                " pixels differ (" + geometry + "); " + first;
  }
  return c;
}

}  // namespace

Comparison Compare(const RgbImage& golden, const RgbImage& capture, int scale) {
  Comparison c;
  if (golden.width <= 0 || golden.height <= 0 || capture.width <= 0 || capture.height <= 0) {
    c.message = "an empty picture";
    return c;
  }
  // A 1300x900 capture of a 640x400 golden gives min(2, 2) = 2, leaving 20 and 100 pixels to
  // spare.
  const int k =
      scale > 0 ? scale : std::min(capture.width / golden.width, capture.height / golden.height);
  const int spare_x = capture.width - golden.width * k,
            spare_y = capture.height - golden.height * k;
  // k is 0 when no whole factor fits; a negative spare comes from a requested scale that is too
  // large.
  if (k <= 0 || spare_x < 0 || spare_y < 0) {
    c.message = "the capture is " + std::to_string(capture.width) + "x" +
                std::to_string(capture.height) + ", too small for the golden " +
                std::to_string(golden.width) + "x" + std::to_string(golden.height) +
                (k > 0 ? " at scale " + std::to_string(k) : "");
    return c;
  }
  // Centred, rounding either way where the spare room is odd.
  Comparison best;
  bool have = false;
  // A spare of 5 tries offsets 2 and 3; an even spare gives the same offset twice.
  for (int ox : {spare_x / 2, (spare_x + 1) / 2}) {
    for (int oy : {spare_y / 2, (spare_y + 1) / 2}) {
      Comparison t = CompareAt(golden, capture, k, ox, oy);
      // The strict comparison keeps the earliest placement on a tie, and `have` lets the first one
      // in whatever its count.
      if (!have || t.differing < best.differing) best = t, have = true;
      if (best.same) return best;
    }
  }
  return best;
}

}  // namespace dk::test
