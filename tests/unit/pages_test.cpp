// The page sequencer and the text pages on the scripted machine: the road
// through the chapters with the keys at each prompt, what each text page shows,
// what survives from one page to the next, and a golden text page.
//
// The keys are given at each wait by what the screen shows: a page or drill
// prompt gets the next key of the script, page 388's pause its own key, the
// menus theirs, and any other wait, which can only be inside a key-location
// drill, gets Esc, which ends a key-location or sequence drill at once. So the
// scripts hold whether a drill page runs its drill or goes straight to its
// prompt.
#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "console/cp862.hpp"
#include "machine/files.hpp"
#include "shell/exec.hpp"
#include "shell/menus.hpp"
#include "support/course_fixture.hpp"
#include "varbl.hpp"

namespace dk {
namespace {

using test::CellsText;
using test::Record;

constexpr uint8_t kNormal = Attr::Make(15, 0, false);
constexpr uint8_t kBar = Attr::Make(0, 4, false);

const std::string kPagePrompt = "║   ║  האיציל - End ║  םדוקה ףדל - PgUp ║ אבה ףדל - PgDn  ║  :שקה";
const std::string kDrillPrompt =
    "║   ║  האיציל End   ליגרתה לע הרזחל PgUp   אבה ליגרתל PgDn   :שקה";

const std::string kPgDn("\0Q", 2), kPgUp("\0I", 2), kEnd("\0O", 2);

// What a wait was, as the screen showed it.
enum class Wait { kPage, kDrill, kPause, kMenu, kInDrill };

struct Stop {
  Wait wait;
  int page;  // PGNM while waiting
  Console screen;
};

class PagesTest : public test::CourseTest {
 protected:
  void SetUp() override {
    CourseTest::SetUp();
    keys.on_wait = [this] { OnWait(); };
    prompt_keys.clear();
    menu_keys.clear();
    pause_key = "x";
    stops.clear();
    wait_pages.clear();
    drill_waits = 0;
  }

  // Keys for the prompts, for page 388's pause, and for the menus, in order.
  std::deque<std::string> prompt_keys, menu_keys;
  std::string pause_key = "x";
  std::vector<Stop> stops;
  std::vector<int> wait_pages;  // PGNM at every wait, of any kind
  int drill_waits = 0;

  void OnWait() {
    const Console& c = con();
    int col = c.CursorCol(), row = c.CursorRow();
    std::string bar = CellsText(c, 8, 24, 65);
    wait_pages.push_back(PGNM);
    Wait w;
    if (col == 10 && row == 24 && bar == kPagePrompt)
      w = Wait::kPage;
    else if (col == 10 && row == 24 && bar == kDrillPrompt)
      w = Wait::kDrill;
    else if (PGNM == 388 && col == 67 && row == 23)
      w = Wait::kPause;
    else if (col == 23 && (row == 23 || row == 22))
      w = Wait::kMenu;
    else
      w = Wait::kInDrill;
    if (w == Wait::kInDrill) {
      if (++drill_waits > 100) return;  // a drill that does not end on Esc: stop
      keys.Type("\x1b");
      return;
    }
    stops.push_back({w, PGNM, c});
    std::deque<std::string>* from = w == Wait::kMenu ? &menu_keys : &prompt_keys;
    if (w == Wait::kPause) {
      keys.Type(pause_key);
    } else if (!from->empty()) {
      keys.Type(from->front());
      from->pop_front();
    }
  }

  // Runs the sequencer from `page`; false when it ran out of keys on the way.
  bool RunFrom(int page) {
    PGNM = static_cast<Integer>(page);
    try {
      EXEC();
      return true;
    } catch (const test::KeysExhausted&) {
      return false;
    }
  }
  // Runs the whole program; its exit code, or -1 when it ran out of keys.
  int RunAll() {
    try {
      return RunProgram();
    } catch (const test::KeysExhausted&) {
      return -1;
    }
  }

  // The prompts met, as "T382" (page prompt), "D391" (drill prompt), "P388"
  // (page 388's pause) and "M" (a menu).
  std::vector<std::string> Road() const {
    std::vector<std::string> out;
    for (const Stop& s : stops) {
      switch (s.wait) {
        case Wait::kPage:
          out.push_back("T" + std::to_string(s.page));
          break;
        case Wait::kDrill:
          out.push_back("D" + std::to_string(s.page));
          break;
        case Wait::kPause:
          out.push_back("P" + std::to_string(s.page));
          break;
        case Wait::kMenu:
          out.push_back("M");
          break;
        case Wait::kInDrill:
          break;
      }
    }
    return out;
  }
  // The screen at the n-th stop at page prompt `page` (n from 0).
  const Console& At(const std::string& stop, int n = 0) const {
    for (std::size_t i = 0; i < stops.size(); ++i)
      if (Road()[i] == stop && n-- == 0) return stops[i].screen;
    static Console none;
    ADD_FAILURE() << "no stop " << stop;
    return none;
  }
  static std::vector<std::string> Pages(char kind, int first, int last) {
    std::vector<std::string> v;
    for (int p = first; p <= last; ++p) v.push_back(kind + std::to_string(p));
    return v;
  }
  static std::vector<std::string> Cat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
  }
};

// --- The road through the chapters ---------------------------------------

TEST_F(PagesTest, IntroductionRunsOnThroughKeyLocationLevel1AndBackToTheMenu) {
  test::WriteBtDat(dir / "BT.DAT", test::NumberedRecords(110));
  menu_keys = {"1", "9"};
  prompt_keys.assign(17, kPgDn);
  EXPECT_EQ(RunAll(), 0);
  EXPECT_EQ(Road(), Cat({{"M"},
                         Pages('T', 382, 387),
                         {"P388", "T388", "T389", "T390"},
                         Pages('D', 391, 398),
                         {"M"}}));
  EXPECT_TRUE(prompt_keys.empty());
}

TEST_F(PagesTest, HebrewKeyLocationLevel2RunsIntoLevel3AndEndsAfterIt) {
  test::WriteBtDat(dir / "BT.DAT", test::NumberedRecords(110));
  menu_keys = {"2", "2", "9"};
  prompt_keys.assign(4, kPgDn);
  EXPECT_EQ(RunAll(), 0);
  EXPECT_EQ(Road(), (std::vector<std::string>{"M", "M", "T399", "D400", "T401", "D402", "M"}));
  EXPECT_TRUE(prompt_keys.empty());
  EXPECT_EQ(WRFRM, 0);                      // page 400 cleared it
  EXPECT_EQ(At("T401").At(1, 5).ch, 0xB0);  // the frame stands on 401
}

TEST_F(PagesTest, SequencePracticeLevel1RunsItsEightDrillsAndEndsAfterThem) {
  test::WriteBtDat(dir / "BT.DAT", test::NumberedRecords(110));
  menu_keys = {"3", "4", "9"};
  prompt_keys.assign(9, kPgDn);
  EXPECT_EQ(RunAll(), 0);
  EXPECT_EQ(Road(), Cat({{"M", "M", "T403"}, Pages('D', 404, 411), {"M"}}));
  EXPECT_TRUE(prompt_keys.empty());
}

TEST_F(PagesTest, EveryPageNumberRunsItsOwnPage) {
  // End at the first prompt; the first wait of each run is on the page started.
  for (int page = 382; page <= 414; ++page) {
    SCOPED_TRACE(testing::Message() << "page " << page);
    Restart();
    OpenBtDat(test::NumberedRecords(110));
    WRFRM = 1;
    prompt_keys = {kEnd};
    RunFrom(page);  // page 414 waits for a practice file number and runs out of keys
    ASSERT_FALSE(wait_pages.empty());
    EXPECT_EQ(wait_pages.front(), page);
    if (page != 414) {
      ASSERT_FALSE(stops.empty());
      EXPECT_EQ(stops.back().page, page);  // its own prompt ended the run
      EXPECT_EQ(PGNM, 0);
    }
  }
}

TEST_F(PagesTest, PgUpOnTheFirstPageReturnsToTheMenuOnARedScreen) {
  for (const std::string& key : {kPgUp, std::string("9")}) {
    Restart();
    test::WriteBtDat(dir / "BT.DAT", test::NumberedRecords(110));
    menu_keys = {"1", "9"};
    prompt_keys = {key};
    EXPECT_EQ(RunAll(), 0);
    ASSERT_EQ(Road(), (std::vector<std::string>{"M", "T382", "M"}));
    EXPECT_EQ(stops[2].page, 381);
    EXPECT_EQ(Attr::Bg(stops[0].screen.At(5, 20).attr), 0);
    EXPECT_EQ(Attr::Bg(stops[2].screen.At(5, 20).attr), 4);
  }
}

TEST_F(PagesTest, PromptKeysCrossChapterBoundaries) {
  struct Case {
    const char* name;
    int start;
    std::vector<std::string> keys;
    std::vector<std::string> road;
  } cases[] = {
      {"PgUp on 390 shows 389", 390, {kPgUp, kEnd}, {"T390", "T389"}},
      {"PgDn on 389 shows 390", 389, {kPgDn, kEnd}, {"T389", "T390"}},
      {"9 on 399 runs drill 398, which ends the run", 399, {"9", kPgDn}, {"T399", "D398"}},
      {"PgUp on 401 runs drill 400; PgUp there repeats it",
       401,
       {kPgUp, kPgUp, kPgDn, kEnd},
       {"T401", "D400", "D400", "T401"}},
      {"PgUp on 403 runs drill 402, which ends the run", 403, {kPgUp, kPgDn}, {"T403", "D402"}},
      {"PgUp on 412 runs drill 411, which ends the run", 412, {kPgUp, kPgDn}, {"T412", "D411"}},
      {"PgDn on 412 runs drill 413, which ends the run", 412, {kPgDn, kPgDn}, {"T412", "D413"}},
      {"Enter and Space go on; Esc leaves", 382, {"\r", " ", "\x1b"}, {"T382", "T383", "T384"}},
      {"PgUp twice from 385", 385, {kPgUp, "9", kEnd}, {"T385", "T384", "T383"}},
      {"an untested key at a drill prompt leaves", 391, {"\r"}, {"D391"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Restart();
    OpenBtDat(test::NumberedRecords(110));
    WRFRM = 1;
    prompt_keys.assign(k.keys.begin(), k.keys.end());
    EXPECT_TRUE(RunFrom(k.start));
    EXPECT_EQ(Road(), k.road);
    EXPECT_TRUE(prompt_keys.empty());
    EXPECT_FALSE(PGNM >= 382 && PGNM <= 414);
  }
}

TEST_F(PagesTest, SequencerRunsNothingOutsideTheCourse) {
  for (int page : {0, 381, 415, -1, 32767}) {
    EXPECT_TRUE(RunFrom(page)) << page;
    EXPECT_EQ(PGNM, page);
  }
  EXPECT_TRUE(stops.empty());
  EXPECT_EQ(test::ScreenText(con()), test::ScreenText(Console()));
}

// --- What each text page shows -----------------------------------------

TEST_F(PagesTest, EachTextPageShowsItsCaptionHeadingAndRecords) {
  struct Run {
    int first, last, colour;
  };
  struct Case {
    int page;
    std::string caption;  // empty: the caption in force is kept
    int hx, hy;           // heading position; 0: no heading
    std::string heading;
    std::vector<Run> runs;
    bool diagram;  // a picture covers some of the records
  } cases[] = {
      {382, "   תרוויע הדלקה דומיל", 50, 3, "תרוויע הדלקהל אובמ .1", {{1, 9, 15}}, false},
      {383, "", 45, 3, "תרוויע הדלקה תונורקע .2", {{10, 10, 15}, {11, 11, 4}, {12, 17, 14}}, false},
      {384, "", 0, 0, "", {{18, 18, 4}, {19, 23, 14}}, false},
      {385, "", 0, 0, "", {{24, 24, 4}, {25, 34, 14}}, false},
      {386, "", 0, 0, "", {{35, 39, 15}}, true},
      {387, "", 0, 0, "", {{40, 52, 15}}, true},
      {388, "", 0, 0, "", {{53, 70, 15}}, true},
      {389, "", 0, 0, "", {{71, 75, 15}}, false},
      {390,
       "1 המר - םישקמ רותיא לוגרת",
       45,
       3,
       "1 המר םישקמ רותיא לוגרת .3",
       {{76, 83, 15}},
       false},
      {399,
       "2 המר - םישקמ רותיא לוגרת",
       45,
       3,
       "2 המר םישקמ רותיא לוגרת .3",
       {{84, 90, 15}},
       false},
      {401,
       "3 המר - םישקמ רותיא לוגרת",
       45,
       3,
       "3 המר םישקמ רותיא לוגרת .3",
       {{91, 97, 15}},
       false},
      {403, "        1 המר - ףצר לוגרת", 50, 3, "1 המר - ףצר לוגרת .4", {{98, 106, 15}}, false},
      {412, "        2 המר - ףצר לוגרת", 50, 3, "2 המר - ףצר לוגרת .5", {{107, 109, 15}}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "page " << k.page);
    Restart();
    // Record n reads "<n>" at column 5 of row 2 + n % 22 (the runs never share a row).
    std::vector<Record> recs;
    for (int n = 0; n < 110; ++n)
      recs.push_back({static_cast<int16_t>(2 + n % 22), "#" + std::to_string(n)});
    OpenBtDat(recs);
    WRFRM = 1;
    CPTNAME = "KEPT";
    TC = 15;  // as on every page but the first one seen
    IRN = 7;
    prompt_keys = {kEnd};
    EXPECT_TRUE(RunFrom(k.page));
    std::vector<std::string> road;
    if (k.page == 388) road.push_back("P388");  // its pause before the hands
    road.push_back("T" + std::to_string(k.page));
    ASSERT_EQ(Road(), road);
    const Console& s = stops.back().screen;
    if (k.caption.empty()) {
      EXPECT_EQ(CellsText(s, 19, 1, 4), "KEPT");
    } else {
      EXPECT_EQ(CellsText(s, 19, 1, 25).substr(0, k.caption.size()), k.caption);
      EXPECT_EQ(s.At(1, 5).ch, 0xB0);  // the whole frame, as WRFRM = 1 asks
    }
    if (k.hx != 0) {
      int len = 0;
      for (unsigned char b : k.heading) len += (b & 0xC0) != 0x80;
      EXPECT_EQ(CellsText(s, k.hx, k.hy, len), k.heading);
      for (int c = k.hx; c < k.hx + len; ++c)
        EXPECT_EQ(s.At(c, k.hy).attr, Attr::Make(4, 0, false)) << c;
    }
    const Run& last = k.runs.back();
    EXPECT_EQ(K, last.last);
    EXPECT_EQ(TXTREC5.TX.View(), "#" + std::to_string(last.last));
    if (!k.diagram) {
      for (const Run& r : k.runs)
        for (int n = r.first; n <= r.last; ++n) {
          std::string text = "#" + std::to_string(n);
          int row = 2 + n % 22;
          EXPECT_EQ(CellsText(s, 5, row, static_cast<int>(text.size())), text) << n;
          EXPECT_EQ(s.At(5, row).attr, Attr::Make(r.colour, 0, false)) << n;
        }
      // Nothing but those records in the text area below the heading row.
      int shown = 0;
      for (int row = 2; row <= 23; ++row) shown += s.At(5, row).ch == '#';
      int expected = 0;
      for (const Run& r : k.runs) expected += r.last - r.first + 1;
      EXPECT_EQ(shown, expected);
    }
    EXPECT_EQ(IRN, k.page == 403 || k.page == 412 ? 50 : 7);
    EXPECT_EQ(IOResult(), 0);
  }
}

TEST_F(PagesTest, Page383And384KeepRows2To8AndPage385ClearsThem) {
  // 382's lines on rows 10 to 18; 383's on rows 5 to 12 (so 5 to 8 are kept);
  // 384's on rows 14 to 19, 385's on rows 10 to 20.
  std::vector<Record> recs(110, Record{23, "?"});
  for (int n = 1; n <= 9; ++n) recs[n] = {static_cast<int16_t>(9 + n), "A" + std::to_string(n)};
  for (int n = 10; n <= 17; ++n) recs[n] = {static_cast<int16_t>(n - 5), "B" + std::to_string(n)};
  for (int n = 18; n <= 23; ++n) recs[n] = {static_cast<int16_t>(n - 4), "C" + std::to_string(n)};
  for (int n = 24; n <= 34; ++n) recs[n] = {static_cast<int16_t>(n - 14), "D" + std::to_string(n)};
  OpenBtDat(recs);
  prompt_keys = {kPgDn, kPgDn, kPgDn, kEnd};
  EXPECT_TRUE(RunFrom(382));
  ASSERT_EQ(Road(), (std::vector<std::string>{"T382", "T383", "T384", "T385"}));
  const Console &p383 = At("T383"), &p384 = At("T384"), &p385 = At("T385");
  EXPECT_EQ(CellsText(p383, 45, 3, 23), "תרוויע הדלקה תונורקע .2");
  for (int row = 2; row <= 8; ++row) {
    for (int c = 1; c <= 80; ++c) {
      EXPECT_EQ(p384.At(c, row), p383.At(c, row)) << c << "," << row;
      EXPECT_EQ(p385.At(c, row), p383.At(c, row)) << c << "," << row;
    }
  }
  EXPECT_EQ(CellsText(p385, 5, 5, 3), "B10");
  EXPECT_EQ(CellsText(p385, 5, 8, 3), "B13");
  // 383's lines below row 8 went with its prompt.
  for (int row = 9; row <= 12; ++row)
    EXPECT_EQ(CellsText(p384, 2, row, 78), std::string(78, ' ')) << row;
  EXPECT_EQ(CellsText(p384, 5, 14, 3), "C18");
  EXPECT_EQ(p384.At(5, 14).attr, Attr::Make(4, 0, false));
  EXPECT_EQ(p384.At(5, 15).attr, Attr::Make(14, 0, false));
  // 385's prompt clears the whole text area again; the frame stays.
  for (int row = 2; row <= 23; ++row)
    EXPECT_EQ(CellsText(con(), 2, row, 78), std::string(78, ' ')) << row;
  EXPECT_EQ(con().At(1, 5).ch, 0xB0);
  EXPECT_EQ(CellsText(con(), 8, 24, 65), kPagePrompt);
  EXPECT_EQ(CellsText(con(), 19, 1, 21), "   תרוויע הדלקה דומיל");
}

TEST_F(PagesTest, BackFrom383To382DrawsOverWhat383LeftAndTheTextTurnsWhite) {
  std::vector<Record> recs(110, Record{23, "?"});
  for (int n = 1; n <= 9; ++n) recs[n] = {static_cast<int16_t>(9 + n), "A" + std::to_string(n)};
  for (int n = 10; n <= 17; ++n) recs[n] = {static_cast<int16_t>(n - 5), "B" + std::to_string(n)};
  OpenBtDat(recs);
  prompt_keys = {kPgDn, kPgUp, kEnd};
  EXPECT_TRUE(RunFrom(382));
  ASSERT_EQ(Road(), (std::vector<std::string>{"T382", "T383", "T382"}));
  const Console &first = At("T382", 0), &again = At("T382", 1);
  // 382's heading (columns 50 to 70) stands over 383's (45 to 67), whose first
  // five characters stay; 383's lines on rows 5 to 8 stay as well.
  EXPECT_EQ(CellsText(again, 45, 3, 5), CellsText(At("T383"), 45, 3, 5));
  EXPECT_EQ(CellsText(again, 50, 3, 21), "תרוויע הדלקהל אובמ .1");
  EXPECT_EQ(CellsText(first, 45, 3, 5), "     ");
  for (int row = 5; row <= 8; ++row)
    EXPECT_EQ(CellsText(again, 5, row, 3), "B" + std::to_string(row + 5));
  // The first block since start-up is yellow, the same page later white.
  for (int n = 1; n <= 9; ++n) {
    EXPECT_EQ(CellsText(first, 5, 9 + n, 2), "A" + std::to_string(n));
    EXPECT_EQ(CellsText(again, 5, 9 + n, 2), "A" + std::to_string(n));
    EXPECT_EQ(first.At(5, 9 + n).attr, Attr::Make(14, 0, false)) << n;
    EXPECT_EQ(again.At(5, 9 + n).attr, Attr::Make(15, 0, false)) << n;
  }
}

TEST_F(PagesTest, Page390DrawsTheWholeFrameFromTheMenuAndOnlyTheCaptionFrom389) {
  struct Case {
    const char* name;
    int start;  // 0: from the language menu
    int wrfrm;  // before the run, when not from the menu
    bool whole;
  } cases[] = {{"language menu 1", 0, 0, true},
               {"PgDn on 389", 389, 1, false},
               {"started with WRFRM 1", 390, 1, true},
               {"started with WRFRM 2: only 1 asks for the frame", 390, 2, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Restart();
    if (k.start == 0) {
      test::WriteBtDat(dir / "BT.DAT", test::NumberedRecords(110));
      menu_keys = {"3", "1", "9"};
      prompt_keys = {kEnd};
      EXPECT_EQ(RunAll(), 0);
    } else {
      OpenBtDat(test::NumberedRecords(110));
      WRFRM = static_cast<Integer>(k.wrfrm);
      prompt_keys = {kPgDn, kEnd};
      if (k.start == 390) prompt_keys.pop_front();
      EXPECT_TRUE(RunFrom(k.start));
      if (k.start == 389) {
        EXPECT_EQ(WRFRM, 0);  // 389 clears it itself
      }
    }
    const Console& s = At("T390");
    EXPECT_EQ(CellsText(s, 19, 1, 25), "1 המר - םישקמ רותיא לוגרת");
    for (int c = 19; c <= 43; ++c) EXPECT_EQ(s.At(c, 1).attr, kBar) << c;
    // The border and the rest of the title bar come only with the whole frame.
    const bool whole = k.whole;
    EXPECT_EQ(s.At(1, 5).ch, whole ? 0xB0 : ' ');
    EXPECT_EQ(s.At(80, 12).ch, whole ? 0xB0 : ' ');
    EXPECT_EQ(s.At(5, 24).ch, whole ? 0xB0 : ' ');
    EXPECT_EQ(CellsText(s, 44, 1, 11), whole ? " : קרפ    ║" : "           ");
    EXPECT_EQ(s.At(10, 1).attr, whole ? kBar : Attr::Make(7, 0, false));
  }
}

TEST_F(PagesTest, Page388WaitsForAKeyItDoesNotUseBeforeTheHands) {
  OpenBtDat(test::NumberedRecords(110));
  pause_key = "\x1b";  // would leave at a prompt
  prompt_keys = {kPgDn};
  EXPECT_FALSE(RunFrom(388));  // runs out of keys at page 389
  ASSERT_EQ(Road(), (std::vector<std::string>{"P388", "T388", "T389"}));
  const Console &pause = At("P388"), &prompt = At("T388");
  EXPECT_EQ(pause.CursorCol(), 67);
  EXPECT_EQ(pause.CursorRow(), 23);
  EXPECT_EQ(SWOUT, 1);  // the swallowed Esc raised the latch, nothing more
  // During the pause the home keys' frames blink red (the bottom-left corner of
  // key m on the home row is at column 5m + 3, row 13), the others are white.
  for (int m = 1; m <= 10; ++m) {
    bool home = m != 5 && m != 6;
    EXPECT_EQ(pause.At(5 * m + 3, 13).ch, 0xC0) << m;
    EXPECT_EQ(pause.At(5 * m + 3, 13).attr, home ? Attr::Make(4, 0, true) : kNormal) << m;
  }
  EXPECT_EQ(CellsText(pause, 10, 12, 1), "A");  // English legends whatever the language
  EXPECT_EQ(pause.At(10, 12).attr, Attr::Make(14, 0, false));
  // The hands come after the key: the left hand's first finger tip at (9,13).
  EXPECT_NE(CellsText(pause, 9, 13, 4), "╔══╗");
  EXPECT_EQ(CellsText(prompt, 9, 13, 4), "╔══╗");
  EXPECT_EQ(BGC, 0);
  EXPECT_EQ(TXC, 14);
}

TEST_F(PagesTest, Page387NamesTheFingersAndTheirKeys) {
  OpenBtDat(test::NumberedRecords(110));
  ENGHEB = 2;  // the English legends all the same
  prompt_keys = {kEnd};
  EXPECT_TRUE(RunFrom(387));
  const Console& s = At("T387");
  struct Label {
    int x, y;
    std::string text;
    int colour;
  } labels[] = {
      {20, 20, ":לאמש  עבצא", 4},     {20, 21, ":לאמש   המא", 4},      {20, 22, ":לאמש הצימק", 4},
      {20, 23, ":לאמש   תרז", 4},     {62, 20, ":ןימי  עבצא", 4},      {62, 21, ":ןימי   המא", 4},
      {62, 22, ":ןימי הצימק", 4},     {62, 23, ":ןימי   תרז", 4},      {37, 21, ":םילדוגא", 4},
      {4, 20, "V,B,F,G,R,T,4,5", 15}, {12, 21, "C,D,E,3", 15},         {12, 22, "X,S,W,2", 15},
      {12, 23, "Z,A,Q,1", 15},        {46, 20, "N,M,H,J,Y,U,6,7", 15}, {54, 21, ",,K,I,8", 15},
      {54, 22, ".,L,O,9", 15},        {54, 23, "/,;,P,0", 15},         {35, 22, "חוורה ישקמ", 15},
  };
  for (const Label& l : labels) {
    int len = 0;
    for (unsigned char b : l.text) len += (b & 0xC0) != 0x80;
    EXPECT_EQ(CellsText(s, l.x, l.y, len), l.text) << l.x << "," << l.y;
    for (int c = l.x; c < l.x + len; ++c)
      EXPECT_EQ(s.At(c, l.y).attr, Attr::Make(l.colour, 0, false)) << c << "," << l.y;
  }
  // The keyboard with its English legends and the finger zones above it.
  EXPECT_EQ(CellsText(s, 10, 12, 1), "A");
  EXPECT_EQ(CellsText(s, 8, 9, 1), "Q");
  EXPECT_EQ(CellsText(s, 6, 4, 3), "תרז");
  EXPECT_EQ(CellsText(s, 60, 19, 1), "╝");
  EXPECT_EQ(BGC, 0);
  EXPECT_EQ(TXC, 14);
}

TEST_F(PagesTest, Page386DrawsTheHandsAndTheirNames) {
  OpenBtDat(test::NumberedRecords(110));
  prompt_keys = {kEnd};
  EXPECT_TRUE(RunFrom(386));
  const Console& s = At("T386");
  EXPECT_EQ(CellsText(s, 9, 13, 19), "╔══╗ ╔══╗ ╔══╗ ╔══╗");
  EXPECT_EQ(CellsText(s, 38, 23, 19), "║                 ║");
  EXPECT_EQ(CellsText(s, 30, 17, 7), "םילדוגא");
  EXPECT_EQ(s.At(30, 17).attr, Attr::Make(4, 0, false));
  EXPECT_EQ(s.At(9, 13).attr, kNormal);
  EXPECT_EQ(Y, 13);
}

// --- A golden text page ------------------------------------------------

TEST_F(PagesTest, ChapterOpeningFromTheMenuMatchesGolden) {
  // Page 390 from the language menu, on the course's first run: the whole frame,
  // the heading, and eight lines of fixture text in yellow (the first block
  // read since start-up).
  std::vector<Record> recs = test::NumberedRecords(110);
  const char* lines[] = {
      "Place the fingers of both hands on the home row.",
      "",
      "A key frame blinks on the keyboard: press that key",
      "without looking at the keys.",
      "Each series has twenty keys; the table shows the",
      "errors and the success of each series.",
      "Esc leaves the drill at any time.",
      "",  // 72 characters, below
  };
  for (int n = 0; n < 8; ++n) recs[76 + n] = {static_cast<int16_t>(6 + 2 * n), lines[n]};
  for (int n = 1; n <= 72; ++n)
    recs[83].text += n % 10 == 0 ? static_cast<char>('0' + n / 10) : '.';
  test::WriteBtDat(dir / "BT.DAT", recs);
  menu_keys = {"2", "1", "9"};
  prompt_keys = {kEnd};
  EXPECT_EQ(RunAll(), 0);
  const Console& s = At("T390");
  std::string screen = test::ScreenText(s);
  std::string golden = test::ReadGolden("pages_390_from_menu.txt");
  if (screen != golden) test::WriteActual("pages_390_from_menu.txt", screen);
  EXPECT_EQ(screen, golden) << test::SideBySide(golden, screen);
  for (int c = 45; c <= 70; ++c) EXPECT_EQ(s.At(c, 3).attr, Attr::Make(4, 0, false)) << c;
  for (int c = 5; c <= 76; ++c) EXPECT_EQ(s.At(c, 20).attr, Attr::Make(14, 0, false)) << c;
  EXPECT_EQ(s.At(77, 20).attr, kNormal);  // as the menu cleared the screen
}

}  // namespace
}  // namespace dk
