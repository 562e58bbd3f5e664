// The golden pictures of the course's screen, for the end-to-end tests of the
// window and the browser:
//
//   raster_golden list
//   raster_golden write SCREEN OUT.png [--blink-off] [--cursor] [--bt-dat FILE]
//   raster_golden compare CAPTURE.png GOLDEN.png [GOLDEN.png ...] [--scale K]
//
// `write` draws a course screen (see `list`) through the raster step; `--cursor`
// adds the cursor's underline where the course left it. `compare` checks a
// capture against golden pictures pixel for pixel, the capture at an integer scale
// (found, or given with --scale) and centred in a larger frame if it is bigger;
// it passes when the capture matches one of the goldens (one per blink phase, say).
// Exit codes: 0 written or the same, 1 different, 2 a usage or file error.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "support/golden_screens.hpp"
#include "support/png_image.hpp"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: raster_golden list\n"
               "       raster_golden write SCREEN OUT.png [--blink-off] [--cursor] "
               "[--bt-dat FILE]\n"
               "       raster_golden compare CAPTURE.png GOLDEN.png [GOLDEN.png ...] "
               "[--scale K]\n");
  return 2;
}

int List() {
  std::printf("screens: main_menu lesson_388_keyboard keydrill_level1_wait\n");
  for (const dk::test::GoldenPicture& p : dk::test::GoldenPictures())
    std::printf("%s: %s, blink %s\n", dk::test::GoldenPath(p.png).c_str(), p.screen,
                p.blink_visible ? "on" : "off");
  return 0;
}

int Write(const std::vector<std::string>& args) {
  std::string screen, out;
  std::filesystem::path bt_dat = dk::test::BuiltBtDat();
  bool blink_visible = true, cursor = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--blink-off") {
      blink_visible = false;
    } else if (args[i] == "--cursor") {
      cursor = true;
    } else if (args[i] == "--bt-dat" && i + 1 < args.size()) {
      bt_dat = args[++i];
    } else if (screen.empty()) {
      screen = args[i];
    } else if (out.empty()) {
      out = args[i];
    } else {
      return Usage();
    }
  }
  if (out.empty()) return Usage();
  try {
    const dk::Console con = dk::test::CourseScreen(screen, bt_dat);
    const dk::test::RgbImage img = dk::test::Picture(con, blink_visible, {cursor, cursor});
    if (!dk::test::WritePng(out, img)) {
      std::fprintf(stderr, "raster_golden: cannot write %s\n", out.c_str());
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "raster_golden: %s\n", e.what());
    return 2;
  }
  return 0;
}

int Compare(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  int scale = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--scale" && i + 1 < args.size()) {
      scale = std::atoi(args[++i].c_str());
      if (scale <= 0) return Usage();
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() < 2) return Usage();
  std::string error;
  const dk::test::RgbImage capture = dk::test::ReadPng(files[0], error);
  if (!error.empty()) {
    std::fprintf(stderr, "raster_golden: %s\n", error.c_str());
    return 2;
  }
  bool same = false;
  for (size_t g = 1; g < files.size(); ++g) {
    const dk::test::RgbImage golden = dk::test::ReadPng(files[g], error);
    if (!error.empty()) {
      std::fprintf(stderr, "raster_golden: %s\n", error.c_str());
      return 2;
    }
    const dk::test::Comparison c = dk::test::Compare(golden, capture, scale);
    std::printf("%s against %s: %s\n", files[0].c_str(), files[g].c_str(), c.message.c_str());
    same = same || c.same;
  }
  return same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string cmd = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (cmd == "list") return List();
  if (cmd == "write") return Write(args);
  if (cmd == "compare") return Compare(args);
  return Usage();
}
