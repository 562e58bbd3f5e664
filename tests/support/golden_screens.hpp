// The course screens held as golden pictures (tests/golden/*.png), built through
// the course itself on the scripted platform, the same screens as the text
// goldens of the same names; and their pixels through the raster step.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "raster/raster.hpp"
#include "support/png_image.hpp"

namespace dk::test {

// The built lesson file the screens are drawn from.
std::filesystem::path BuiltBtDat();

// A golden picture: the course screen it shows, its text golden, its blink phase.
struct GoldenPicture {
  const char* png;     // file in tests/golden
  const char* screen;  // a name CourseScreen knows
  const char* text;    // the text golden of the same screen
  bool blink_visible;
};
const std::vector<GoldenPicture>& GoldenPictures();

// Runs the course on the scripted platform, in a temporary folder holding a copy
// of bt_dat, up to the screen `name` ("main_menu": the main menu at start-up;
// "lesson_388_keyboard": page 388 with the keyboard, reached from the main menu;
// "keydrill_level1_wait": the key-location drill's first trial, its target frame
// blinking). Throws std::runtime_error for an unknown name or a course that does
// not get there.
Console CourseScreen(std::string_view name, const std::filesystem::path& bt_dat = BuiltBtDat());

// The screen rastered in one go (every cell), as an RGB picture.
RgbImage Picture(const Console& screen, bool blink_visible, raster::Cursor cursor = {});

// The path of a golden file in tests/golden.
std::filesystem::path GoldenPath(std::string_view file);

}  // namespace dk::test
