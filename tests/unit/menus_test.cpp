// Start-up and the two menus, driven through the real menu code on the scripted
// platform: golden screens, the keys, the refusal tone and the exit paths.
#include <gtest/gtest.h>

#include "machine/files.hpp"
#include "shell/menus.hpp"
#include "support/course_fixture.hpp"
#include "varbl.hpp"

namespace dk {
namespace {

using test::ToneEvent;

class MenuTest : public test::CourseTest {
 protected:
  void SetUp() override {
    CourseTest::SetUp();
    test::WriteBtDat(dir / "BT.DAT", test::NumberedRecords(110));
    keys.record_screens = true;
  }
  // Runs the program; returns its exit code, or -1 when it ran out of keys.
  int Run() {
    try {
      return RunProgram();
    } catch (const test::KeysExhausted&) {
      return -1;
    }
  }
  std::vector<ToneEvent> Refusal() {
    return {{ToneEvent::kSound, 300}, {ToneEvent::kDelay, 100}, {ToneEvent::kNoSound, 0}};
  }
};

TEST_F(MenuTest, MainMenuScreenMatchesGolden) {
  keys.Press("9");
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(keys.screens_at_read.size(), 1u);
  std::string golden = test::ReadGolden("main_menu.txt");
  if (golden != keys.screens_at_read[0])
    test::WriteActual("main_menu.txt", keys.screens_at_read[0]);
  EXPECT_EQ(keys.screens_at_read[0], golden) << test::SideBySide(golden, keys.screens_at_read[0]);
  // Colours where they are the point: the banner cyan on red, the title yellow on
  // red, the menu black on light gray, the prompt blinking black, the lines.
  EXPECT_EQ(con().At(30, 1).attr, Attr::Make(3, 4, false));
  EXPECT_EQ(con().At(30, 3).attr, Attr::Make(14, 4, false));
  EXPECT_EQ(con().At(17, 10).attr, Attr::Make(0, 7, false));
  EXPECT_EQ(con().At(23, 23).attr, Attr::Make(0, 7, true));
  EXPECT_EQ(con().At(36, 23).attr, Attr::Make(0, 7, true));
  EXPECT_EQ(con().At(1, 2).attr, Attr::Make(15, 0, false));
  EXPECT_EQ(con().At(1, 3).attr, Attr::Make(4, 0, false));
  EXPECT_EQ(con().At(74, 3).attr, Attr::Make(4, 0, false));  // red ═ over white ║
  EXPECT_EQ(con().At(76, 2).attr, Attr::Make(4, 0, false));
  EXPECT_EQ(con().At(20, 7).attr, Attr::Make(15, 4, false));
  // The first menu stands on black: the clear used the start-up attribute.
  EXPECT_EQ(con().At(5, 20).attr, Attr::Make(14, 0, false));
  EXPECT_EQ(con().At(5, 25).attr, Attr::Make(14, 0, false));
  // 9 ends at once: cursor on the prompt, white on black in force.
  EXPECT_EQ(con().CursorCol(), 23);
  EXPECT_EQ(con().CursorRow(), 23);
  EXPECT_EQ(con().TextAttr(), Attr::Make(15, 0, false));
}

TEST_F(MenuTest, LanguageMenuScreenMatchesGolden) {
  keys.Press("29");
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(keys.screens_at_read.size(), 2u);
  std::string golden = test::ReadGolden("language_menu.txt");
  if (golden != keys.screens_at_read[1])
    test::WriteActual("language_menu.txt", keys.screens_at_read[1]);
  EXPECT_EQ(keys.screens_at_read[1], golden) << test::SideBySide(golden, keys.screens_at_read[1]);
  EXPECT_EQ(con().At(30, 1).attr, Attr::Make(3, 0, false));  // banner on black now
  EXPECT_EQ(con().At(23, 22).attr, Attr::Make(0, 7, true));
  EXPECT_EQ(con().At(17, 24).attr, Attr::Make(0, 7, false));  // main menu's bottom line stays
  EXPECT_EQ(ENGHEB, 2);
}

TEST_F(MenuTest, KeysAtTheMainMenu) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // strokes
    int refusals;
  } cases[] = {
      {"9 exits", {"9"}, 0},
      {"Esc is refused", {"\x1b", "9"}, 1},
      {"PgDn is refused", {std::string("\0Q", 2), "9"}, 1},
      {"letters and other digits", {"a", "Q", "0", "5", "7", "8", "9"}, 6},
      {"two keys typed ahead: the second counts", {"19"}, 0},
      {"three typed ahead: first dropped, third read next", {"x59"}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Restart();
    for (const std::string& stroke : k.keys) keys.Type(stroke);
    EXPECT_EQ(Run(), 0);
    std::vector<ToneEvent> expected;
    for (int r = 0; r < k.refusals; ++r)
      for (auto e : Refusal()) expected.push_back(e);
    EXPECT_EQ(keys.events, expected);
    EXPECT_EQ(SWOUT, 0);
  }
}

TEST_F(MenuTest, EscapeLatchIsClearedBeforeEveryMenuRead) {
  // Esc raises the latch; each menu clears it before its next key read, so no
  // later drill sees it.
  std::vector<int> latch_at_wait;
  keys.on_wait = [&] { latch_at_wait.push_back(SWOUT); };
  keys.Press(
      "\x1b"
      "2"
      "\x1b"
      "9");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(latch_at_wait, (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(keys.events.size(), 6u);  // two refusal tones
}

TEST_F(MenuTest, LanguageChoices) {
  struct Case {
    std::string keys;
    int engheb;
  } cases[] = {{"29", 2},
               {"39", 1},
               {"3\x1b"
                "9",
                1}};
  for (const Case& k : cases) {
    Restart();
    ENGHEB = 0;
    keys.Press(k.keys);
    EXPECT_EQ(Run(), 0) << k.keys;
    EXPECT_EQ(ENGHEB, k.engheb) << k.keys;
  }
}

TEST_F(MenuTest, MenuAfterACourseRunIsRedAfterTheCalibrationBlack) {
  // Each script ends the run or calibration and then exits with 9: End leaves a
  // page; the calibration takes any three keys.
  struct Case {
    std::string keys;
    bool red;
  } cases[] = {{"1", true}, {"21", true}, {"4abc", false}};
  for (const Case& k : cases) {
    Restart();
    keys.Press(k.keys);
    if (k.red) keys.End();
    keys.Press("9");
    EXPECT_EQ(Run(), 0) << k.keys;
    EXPECT_EQ(Attr::Bg(con().At(5, 20).attr), k.red ? 4 : 0) << k.keys;
    EXPECT_EQ(Attr::Bg(con().At(5, 25).attr), k.red ? 4 : 0) << k.keys;
  }
}

TEST_F(MenuTest, FirstPagesOfTheChapters) {
  struct Case {
    std::string keys;
    int page;
    int wrfrm;
  } cases[] = {{"1", 382, 0},  {"21", 390, 1}, {"22", 399, 1}, {"33", 401, 1},
               {"24", 403, 1}, {"35", 412, 1}, {"26", 414, 1}};
  for (const Case& k : cases) {
    Restart();
    keys.Press(k.keys);
    Run();
    // The first page is where the run starts (and where the keys run out).
    EXPECT_EQ(PGNM, k.page) << k.keys;
    EXPECT_EQ(WRFRM, k.wrfrm) << k.keys;
  }
}

TEST_F(MenuTest, MissingLessonFileStopsWithError2BeforeAnyScreen) {
  std::filesystem::remove(dir / "BT.DAT");
  try {
    RunProgram();
    FAIL() << "no stop";
  } catch (const ProgramStop& s) {
    EXPECT_EQ(s.exit_code, 2);
    EXPECT_EQ(s.message, "Runtime error 2");
  }
  EXPECT_TRUE(keys.screens_at_read.empty());
  EXPECT_EQ(test::RowText(con(), 2).substr(0, 3), "   ");
}

TEST_F(MenuTest, ReadOnlyLessonFileOpens) {
  std::filesystem::permissions(dir / "BT.DAT", std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::group_read |
                                                   std::filesystem::perms::others_read);
  keys.Press("9");
  EXPECT_EQ(Run(), 0);
}

TEST_F(MenuTest, LessonFileFromTheDataFolderWhenNotInTheCurrentOne) {
  std::filesystem::create_directories(dir / "share");
  std::filesystem::rename(dir / "BT.DAT", dir / "share" / "BT.DAT");
  DataDirs() = {(dir / "nowhere").string(), (dir / "share").string()};
  keys.Press("9");
  EXPECT_EQ(Run(), 0);
}

}  // namespace
}  // namespace dk
