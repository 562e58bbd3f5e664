// The golden pictures' screens, driven through the course on the scripted platform.
#include "support/golden_screens.hpp"

#include <unistd.h>

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>

#include "console/cp862.hpp"
#include "course/helpers.hpp"
#include "drills/keylocation.hpp"
#include "lessons/frame.hpp"
#include "machine/crt.hpp"
#include "machine/files.hpp"
#include "shell/menus.hpp"
#include "support/course_fixture.hpp"
#include "support/script_platform.hpp"
#include "varbl.hpp"

#ifndef DK_GOLDEN_DIR
#define DK_GOLDEN_DIR "tests/golden"
#endif
#ifndef DK_BUILT_BT_DAT
#define DK_BUILT_BT_DAT "data/BT.DAT"
#endif

namespace dk::test {

std::filesystem::path BuiltBtDat() { return DK_BUILT_BT_DAT; }

std::filesystem::path GoldenPath(std::string_view file) {
  return std::filesystem::path(DK_GOLDEN_DIR) / file;
}

const std::vector<GoldenPicture>& GoldenPictures() {
  static const std::vector<GoldenPicture> kPictures = {
      {"main_menu.png", "main_menu", "main_menu.txt", true},
      {"main_menu_blink_off.png", "main_menu", "main_menu.txt", false},
      {"lesson_388_keyboard.png", "lesson_388_keyboard", "lesson_388_keyboard.txt", true},
      {"keydrill_level1_wait.png", "keydrill_level1_wait", "keydrill_level1_wait.txt", true},
      {"keydrill_level1_wait_blink_off.png", "keydrill_level1_wait", "keydrill_level1_wait.txt",
       false},
  };
  return kPictures;
}

namespace {

// The course on the scripted platform in a temporary folder of its own, given
// back as it was found when done.
class ScriptedRun {
 public:
  explicit ScriptedRun(const std::filesystem::path& bt_dat) : keys(CON()) {
    static std::atomic<int> serial{0};
    old_cwd_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("dk-screen-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::copy_file(bt_dat, dir_ / "BT.DAT");
    std::filesystem::current_path(dir_);
    DataDirs().clear();
    ResetSharedState();
    keys.Clear();
    InstallPlatform(&keys);
  }
  ~ScriptedRun() {
    InstallPlatform(nullptr);
    Close(TXTFILE5);
    std::error_code ec;
    std::filesystem::current_path(old_cwd_, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  ScriptedRun(const ScriptedRun&) = delete;
  ScriptedRun& operator=(const ScriptedRun&) = delete;

  // Runs `body` until the script runs out of keys; the screen kept by `on_wait`
  // (which returns true at the wait to keep) is the result.
  Console Until(const std::function<void()>& body, const std::function<bool()>& at_wait) {
    std::optional<Console> kept;
    keys.on_wait = [&] {
      if (!kept && at_wait()) kept = CON();
    };
    try {
      body();
    } catch (const KeysExhausted&) {
    }
    keys.on_wait = nullptr;
    if (!kept) throw std::runtime_error("the course did not reach the screen");
    return *kept;
  }

  ScriptPlatform keys;

 private:
  std::filesystem::path old_cwd_, dir_;
};

}  // namespace

Console CourseScreen(std::string_view name, const std::filesystem::path& bt_dat) {
  if (!std::filesystem::exists(bt_dat))
    throw std::runtime_error("no lesson file " + bt_dat.string());
  ScriptedRun run(bt_dat);
  if (name == "main_menu") {
    // The first wait of the program is at the main menu.
    return run.Until([] { RunProgram(); }, [] { return true; });
  }
  if (name == "lesson_388_keyboard") {
    // Choice 1, then page by page to 388, which shows the keyboard and waits.
    run.keys.Press("1");
    for (int k = 0; k < 6; ++k) run.keys.PgDn();
    return run.Until([] { RunProgram(); }, [] { return PGNM == 388; });
  }
  if (name == "keydrill_level1_wait") {
    // The first key-location drill on its text page frame, as its page leaves it,
    // at the first trial (the cursor waits at 58,21).
    EXECNUM = 1;
    SIDE = "R";
    EXECLINE = 3;
    RNDNUM = 6;
    ENGHEB = 1;
    EXECNM = "חוור שקמ + H J K L : :םישקמה לוגרת"_cp;
    CPTNAME = "1 המר - םישקמ רותיא לוגרת"_cp;
    return run.Until(
        [] {
          NEWTXPAGE();
          NORCLR();
          EXECPROC();
        },
        [] { return CON().CursorCol() == 58 && CON().CursorRow() == 21; });
  }
  throw std::runtime_error("no course screen named " + std::string(name));
}

RgbImage Picture(const Console& screen, bool blink_visible, raster::Cursor cursor) {
  raster::Raster r;
  r.Update(screen, blink_visible, cursor);
  return FromIndices(r.Indices());
}

}  // namespace dk::test
