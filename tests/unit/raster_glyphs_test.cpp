// The compiled glyph table against GNU Unifont's hex file, read here on its own:
// every one of the 256 code page 862 bytes has the 8x16 glyph of its Unicode
// character (as the program's code page table names it), and 0x00 and 0xFF are blank.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "console/cp862.hpp"
#include "raster/glyphs.hpp"

namespace dk {
namespace {

// The hex digits of the glyphs of the code points wanted, straight from the file.
std::map<char32_t, std::string> HexGlyphs() {
  std::map<char32_t, std::string> wanted;
  for (char32_t cp : kCp862Glyph) wanted[cp];
  std::ifstream in(DK_UNIFONT_HEX);
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const char32_t cp = static_cast<char32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
    if (auto it = wanted.find(cp); it != wanted.end()) it->second = line.substr(colon + 1);
  }
  return wanted;
}

std::string GlyphHex(const raster::Glyph& g) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string s;
  for (uint8_t row : g) {
    s += kDigits[row >> 4];
    s += kDigits[row & 15];
  }
  return s;
}

TEST(RasterGlyphsTest, EveryByteHasItsUnifontGlyph) {
  const std::map<char32_t, std::string> hex = HexGlyphs();
  ASSERT_FALSE(hex.at(U'A').empty()) << "cannot read " << DK_UNIFONT_HEX;
  for (int b = 1; b < 0xFF; ++b) {
    const char32_t cp = kCp862Glyph[b];
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b << " U+" << uint32_t{cp});
    const std::string& want = hex.at(cp);
    ASSERT_EQ(want.size(), 32u) << "not an 8x16 glyph in the hex file";
    EXPECT_EQ(GlyphHex(raster::kGlyphs[b]), want);
  }
  EXPECT_EQ(GlyphHex(raster::kGlyphs[0x00]), std::string(32, '0'));
  EXPECT_EQ(GlyphHex(raster::kGlyphs[0xFF]), std::string(32, '0'));
}

TEST(RasterGlyphsTest, GraphicAndHebrewGlyphsAreDrawn) {
  // The PC's graphic glyphs of the control bytes, the house, the Hebrew letters,
  // the box drawing and the full block all have ink; the space has none.
  for (int b : {0x01, 0x10, 0x1B, 0x7F, 0x80, 0x99, 0x9A, 0xB0, 0xBA, 0xC9, 0xDB, 0xFE}) {
    int ink = 0;
    for (uint8_t row : raster::kGlyphs[b]) ink += __builtin_popcount(row);
    EXPECT_GT(ink, 4) << "byte 0x" << std::hex << b;
  }
  EXPECT_EQ(GlyphHex(raster::kGlyphs[' ']), std::string(32, '0'));
  // The full block fills the cell.
  EXPECT_EQ(GlyphHex(raster::kGlyphs[0xDB]), std::string(32, 'F'));
}

}  // namespace
}  // namespace dk
