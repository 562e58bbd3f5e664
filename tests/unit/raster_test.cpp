// The raster step: the course's screens against their golden pictures, what each
// update re-rasters, blink and cursor, the conversions to 32-bit pixels, and the
// comparison of a scaled capture with a golden.
//
// DK_UPDATE_GOLDEN_PNG=1 writes the golden pictures anew (and says so) instead of
// comparing; a picture that differs is written beside its golden as
// <name>.png.actual.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "raster/palette.hpp"
#include "raster/raster.hpp"
#include "support/golden_screens.hpp"
#include "support/png_image.hpp"
#include "support/script_platform.hpp"

namespace dk {
namespace {

using raster::Cursor;
using raster::Damage;
using raster::Raster;
using raster::Rect;

// --- Golden pictures ------------------------------------------------------

TEST(RasterGoldenTest, CourseScreensMatchTheirPictures) {
  const bool update = std::getenv("DK_UPDATE_GOLDEN_PNG") != nullptr;
  for (const test::GoldenPicture& p : test::GoldenPictures()) {
    SCOPED_TRACE(p.png);
    const Console screen = test::CourseScreen(p.screen);
    // The picture shows the very screen of the text golden.
    const std::string golden_text = test::ReadGolden(p.text);
    ASSERT_FALSE(golden_text.empty()) << p.text;
    ASSERT_EQ(test::ScreenText(screen), golden_text)
        << test::SideBySide(golden_text, test::ScreenText(screen));
    const test::RgbImage picture = test::Picture(screen, p.blink_visible);
    const std::filesystem::path path = test::GoldenPath(p.png);
    if (update) {
      ASSERT_TRUE(test::WritePng(path, picture)) << path;
      std::fprintf(stderr, "DK_UPDATE_GOLDEN_PNG: wrote %s\n", path.c_str());
      continue;
    }
    std::string error;
    const test::RgbImage golden = test::ReadPng(path, error);
    ASSERT_TRUE(error.empty()) << error << " (DK_UPDATE_GOLDEN_PNG=1 writes it)";
    const test::Comparison c = test::Compare(golden, picture, 1);
    if (!c.same) test::WritePng(path.string() + ".actual", picture);
    EXPECT_TRUE(c.same) << c.message << "; the picture drawn is in " << path.string() << ".actual";
  }
}

TEST(RasterGoldenTest, BlinkPhasesDifferOnlyInBlinkingCellsShowingTheirBackground) {
  const Console screen = test::CourseScreen("keydrill_level1_wait");
  const test::RgbImage on = test::Picture(screen, true), off = test::Picture(screen, false);
  long differing = 0;
  for (int y = 0; y < raster::kHeight; ++y) {
    for (int x = 0; x < raster::kWidth; ++x) {
      const uint8_t attr = screen.At(x / 8 + 1, y / 16 + 1).attr;
      if (!Attr::Blink(attr)) {
        ASSERT_EQ(on.At(x, y), off.At(x, y)) << x << "," << y;
        continue;
      }
      ASSERT_EQ(off.At(x, y), raster::kCgaRgb[Attr::Bg(attr)]) << x << "," << y;
      differing += on.At(x, y) != off.At(x, y);
    }
  }
  // The target's frame on the keyboard blinks.
  EXPECT_GT(differing, 40);
}

// --- What an update re-rasters ---------------------------------------------

// A console with a few things on it: text, colours, a blinking word.
Console Sample() {
  Console c;
  c.GotoXY(3, 2);
  c.Write("Hello");
  c.TextColor(4 + 16);
  c.TextBackground(7);
  c.GotoXY(10, 5);
  c.Write("blink");
  c.TextColor(11);
  c.TextBackground(1);
  c.GotoXY(70, 25);
  c.Write("\x80\x81\xDB");
  return c;
}

// A raster that drew everything in one go, as the reference for an updated one.
std::vector<uint8_t> Fresh(const Console& c, bool blink, Cursor cursor) {
  Raster r;
  r.Update(c, blink, cursor);
  return {r.Indices(), r.Indices() + raster::kWidth * raster::kHeight};
}

TEST(RasterTest, OnlyChangedCellsAreRastered) {
  Console c = Sample();
  Raster r;
  Damage d = r.Update(c, true, {});
  EXPECT_EQ(d.cells, 80 * 25);
  EXPECT_EQ(d.rows, (1u << 25) - 1);
  EXPECT_EQ(d.rect, raster::kFullScreen);

  d = r.Update(c, true, {});
  EXPECT_EQ(d.cells, 0);
  EXPECT_FALSE(d.Any());
  EXPECT_TRUE(d.rect.Empty());

  // One byte at column 12, row 7.
  c.MutableAt(12, 7).ch = 'Z';
  d = r.Update(c, true, {});
  EXPECT_EQ(d.cells, 1);
  EXPECT_EQ(d.rows, 1u << 6);
  EXPECT_EQ(d.rect, (Rect{11 * 8, 6 * 16, 8, 16}));

  // Attributes of cells on rows 3 and 9: the box around them.
  c.MutableAt(4, 3).attr = Attr::Make(2, 0, false);
  c.MutableAt(60, 9).attr = Attr::Make(2, 0, false);
  d = r.Update(c, true, {});
  EXPECT_EQ(d.cells, 2);
  EXPECT_EQ(d.rows, (1u << 2) | (1u << 8));
  EXPECT_EQ(d.rect, (Rect{3 * 8, 2 * 16, 57 * 8, 7 * 16}));

  // The same byte written again changes nothing.
  c.MutableAt(12, 7).ch = 'Z';
  EXPECT_EQ(r.Update(c, true, {}).cells, 0);

  // The blink phase re-rasters the blinking cells, and only those.
  d = r.Update(c, false, {});
  EXPECT_EQ(d.cells, 5);
  EXPECT_EQ(d.rows, 1u << 4);
  EXPECT_EQ(r.Update(c, false, {}).cells, 0);
}

TEST(RasterTest, CursorRedrawsItsOldAndNewCells) {
  Console c = Sample();
  Raster r;
  r.Update(c, true, {});
  c.GotoXY(20, 10);
  EXPECT_EQ(r.Update(c, true, {true, false}).cells, 0);  // shown, in its dark phase
  Damage d = r.Update(c, true, {true, true});
  EXPECT_EQ(d.cells, 1);
  EXPECT_EQ(d.rect, (Rect{19 * 8, 9 * 16, 8, 16}));
  c.GotoXY(21, 10);
  d = r.Update(c, true, {true, true});
  EXPECT_EQ(d.cells, 2);
  EXPECT_EQ(d.rect, (Rect{19 * 8, 9 * 16, 16, 16}));
  EXPECT_EQ(r.Update(c, true, {false, true}).cells, 1);  // hidden
}

TEST(RasterTest, UpdatesAddUpToAFreshRaster) {
  // Random changes of bytes, attributes, cursor and blink phase (some steps none),
  // updated step by step, give at every step the image of drawing it in one go.
  std::mt19937 rng(7);
  Console c = Sample();
  Raster r;
  bool blink = true;
  Cursor cursor{true, true};
  for (int step = 0; step < 200; ++step) {
    for (int k = 0, n = static_cast<int>(rng() % 6); k < n; ++k) {  // some steps change none
      Cell& cell = c.MutableAt(1 + rng() % 80, 1 + rng() % 25);
      cell.ch = static_cast<uint8_t>(rng());
      if (rng() % 2) cell.attr = static_cast<uint8_t>(rng());
    }
    if (rng() % 2) c.GotoXY(1 + rng() % 80, 1 + rng() % 25);
    if (rng() % 3 == 0) blink = !blink;
    cursor = {rng() % 4 != 0, rng() % 2 == 0};
    r.Update(c, blink, cursor);
    const std::vector<uint8_t> want = Fresh(c, blink, cursor);
    ASSERT_TRUE(std::equal(want.begin(), want.end(), r.Indices())) << "step " << step;
  }
}

// --- The pixels of one cell --------------------------------------------------

// The indices of the cell at (col, row), 16 rows of 8.
std::array<std::array<uint8_t, 8>, 16> CellPixels(const Raster& r, int col, int row) {
  std::array<std::array<uint8_t, 8>, 16> p{};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) p[y][x] = r.Index((col - 1) * 8 + x, (row - 1) * 16 + y);
  return p;
}

// The cell as a glyph would give it, with the cursor rows solid when `cursor`.
std::array<std::array<uint8_t, 8>, 16> Expected(uint8_t ch, int fg, int bg, bool glyph,
                                                bool cursor) {
  std::array<std::array<uint8_t, 8>, 16> p{};
  for (int y = 0; y < 16; ++y) {
    uint8_t bits = glyph ? raster::kGlyphs[ch][y] : 0;
    if (cursor && y >= 14) bits = 0xFF;
    for (int x = 0; x < 8; ++x) p[y][x] = static_cast<uint8_t>((bits >> (7 - x)) & 1 ? fg : bg);
  }
  return p;
}

TEST(RasterTest, CellsShowGlyphColoursBlinkAndCursor) {
  struct Case {
    const char* what;
    uint8_t attr;
    bool blink_visible;
    Cursor cursor;
    bool glyph, underline;
  } cases[] = {
      {"steady", Attr::Make(14, 1, false), true, {}, true, false},
      {"steady in the dark phase", Attr::Make(14, 1, false), false, {}, true, false},
      {"blinking, lit phase", Attr::Make(12, 6, true), true, {}, true, false},
      {"blinking, dark phase", Attr::Make(12, 6, true), false, {}, false, false},
      {"cursor lit", Attr::Make(15, 4, false), true, {true, true}, true, true},
      {"cursor dark", Attr::Make(15, 4, false), true, {true, false}, true, false},
      {"cursor not shown", Attr::Make(15, 4, false), true, {false, true}, true, false},
      {"cursor on a dark blinking cell", Attr::Make(10, 0, true), false, {true, true}, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Console c;
    c.MutableAt(33, 12) = {0x9A, k.attr};  // tav
    c.GotoXY(33, 12);
    Raster r;
    r.Update(c, k.blink_visible, k.cursor);
    EXPECT_EQ(CellPixels(r, 33, 12),
              Expected(0x9A, Attr::Fg(k.attr), Attr::Bg(k.attr), k.glyph, k.underline));
    // Its neighbour is the blank it was.
    const uint8_t blank = c.At(34, 12).attr;
    EXPECT_EQ(CellPixels(r, 34, 12), Expected(' ', Attr::Fg(blank), Attr::Bg(blank), true, false));
  }
}

// --- 32-bit pixels -------------------------------------------------------------

TEST(RasterTest, ConvertsARectangleToArgbAndRgba) {
  // Every colour in a 16-pixel strip at (100, 50), converted with a padded pitch.
  std::vector<uint8_t> indices(raster::kWidth * raster::kHeight, 0);
  for (int y = 50; y < 53; ++y)
    for (int i = 0; i < 16; ++i) indices[y * raster::kWidth + 100 + i] = static_cast<uint8_t>(i);
  const Rect rect{100, 50, 16, 3};

  constexpr int kPitchPixels = 20;
  std::vector<uint32_t> argb(kPitchPixels * 4, 0x12345678u);
  raster::ToArgb8888(indices.data(), rect, argb.data(), kPitchPixels * 4);
  std::vector<uint8_t> rgba(kPitchPixels * 4 * 4, 0x77);
  raster::ToRgba(indices.data(), rect, rgba.data(), kPitchPixels * 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < kPitchPixels; ++x) {
      const uint32_t a = argb[y * kPitchPixels + x];
      const uint8_t* p = &rgba[(y * kPitchPixels + x) * 4];
      if (y < 3 && x < 16) {
        EXPECT_EQ(a, 0xFF000000u | raster::kCgaRgb[x]) << x << "," << y;
        EXPECT_EQ(p[0], raster::kCgaRgb[x] >> 16);
        EXPECT_EQ(p[1], (raster::kCgaRgb[x] >> 8) & 0xFF);
        EXPECT_EQ(p[2], raster::kCgaRgb[x] & 0xFF);
        EXPECT_EQ(p[3], 0xFF);
      } else {  // outside the rectangle: untouched
        EXPECT_EQ(a, 0x12345678u) << x << "," << y;
        EXPECT_EQ(p[0], 0x77);
      }
    }
  }
  // Brown, not dark yellow.
  EXPECT_EQ(raster::CgaArgb(6), 0xFFAA5500u);
  EXPECT_EQ(argb[6], 0xFFAA5500u);
  EXPECT_EQ(rgba[6 * 4 + 0], 0xAA);
  EXPECT_EQ(rgba[6 * 4 + 1], 0x55);
  EXPECT_EQ(rgba[6 * 4 + 2], 0x00);
}

TEST(RasterTest, ConversionStopsAtTheImageEdge) {
  // A rectangle hanging over the bottom-right corner writes only its part inside.
  std::vector<uint8_t> indices(raster::kWidth * raster::kHeight, 15);
  std::vector<uint32_t> out(4 * 4, 0);
  raster::ToArgb8888(indices.data(), {raster::kWidth - 2, raster::kHeight - 2, 4, 4}, out.data(),
                     4 * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(out[y * 4 + x], x < 2 && y < 2 ? 0xFFFFFFFFu : 0u) << x << "," << y;
}

// --- Comparing a capture with a golden ------------------------------------------

// `img` scaled k times, centred in a w x h black frame.
test::RgbImage Scaled(const test::RgbImage& img, int k, int w, int h) {
  test::RgbImage out{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3, 0)};
  const int ox = (w - img.width * k) / 2, oy = (h - img.height * k) / 2;
  for (int y = 0; y < img.height * k; ++y)
    for (int x = 0; x < img.width * k; ++x)
      for (int ch = 0; ch < 3; ++ch)
        out.rgb[((oy + y) * w + ox + x) * 3 + ch] = img.rgb[((y / k) * img.width + x / k) * 3 + ch];
  return out;
}

TEST(RasterCompareTest, FindsTheScaleAndThePixelsThatDiffer) {
  const test::RgbImage golden = test::Picture(Sample(), true);
  EXPECT_TRUE(test::Compare(golden, golden).same);
  const test::Comparison twice = test::Compare(golden, Scaled(golden, 2, 1280, 800));
  EXPECT_TRUE(twice.same) << twice.message;
  EXPECT_EQ(twice.scale, 2);
  // Letterboxed at 3x in a bigger window, with odd spare room.
  const test::Comparison boxed = test::Compare(golden, Scaled(golden, 3, 1925, 1211));
  EXPECT_TRUE(boxed.same) << boxed.message;
  EXPECT_EQ(boxed.scale, 3);
  EXPECT_EQ(boxed.offset_x, 2);

  // One capture pixel changed in the block of golden pixel (17, 20).
  test::RgbImage capture = Scaled(golden, 2, 1280, 800);
  capture.rgb[(41 * 1280 + 35) * 3] ^= 0x40;
  const test::Comparison c = test::Compare(golden, capture);
  EXPECT_FALSE(c.same);
  EXPECT_EQ(c.differing, 1);
  EXPECT_NE(c.message.find("golden pixel (17,20)"), std::string::npos) << c.message;
  EXPECT_NE(c.message.find("capture pixel (35,41)"), std::string::npos) << c.message;

  // A capture too small, or a scale it does not have.
  const test::RgbImage small{600, 400, std::vector<uint8_t>(600 * 400 * 3, 0)};
  const test::Comparison too_small = test::Compare(golden, small);
  EXPECT_FALSE(too_small.same);
  EXPECT_NE(too_small.message.find("too small"), std::string::npos) << too_small.message;
  EXPECT_FALSE(test::Compare(golden, Scaled(golden, 2, 1280, 800), 1).same);
}

TEST(RasterCompareTest, PngKeepsEveryPixel) {
  const test::RgbImage picture = test::Picture(Sample(), false, {true, true});
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("dk-raster-" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(test::WritePng(path, picture));
  std::string error;
  const test::RgbImage back = test::ReadPng(path, error);
  std::filesystem::remove(path);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_TRUE(test::Compare(picture, back, 1).same);
  EXPECT_EQ(back.rgb, picture.rgb);
  test::ReadPng(path, error);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace dk
