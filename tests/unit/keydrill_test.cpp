// The key-location drill on the scripted platform: a scripted learner answers each
// trial from the target on show; the results table, the tones, the judging of keys
// in both languages, the colours of the target and the trial number, the prompt
// between series, the clearing at the end and the screen left by every way out.
// Also the random key choice RNDKB and its memory across drills.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/cp862.hpp"
#include "course/helpers.hpp"
#include "drills/keylocation.hpp"
#include "lessons/frame.hpp"
#include "support/course_fixture.hpp"
#include "varbl.hpp"

namespace dk {
namespace {

using test::ToneEvent;

const std::vector<ToneEvent> kErrorTone = {{ToneEvent::kSound, 150}, {ToneEvent::kDelay, 200},
                                           {ToneEvent::kNoSound, 0}, {ToneEvent::kSound, 150},
                                           {ToneEvent::kDelay, 200}, {ToneEvent::kNoSound, 0}};

std::vector<ToneEvent> SeriesSignal() {
  std::vector<ToneEvent> v;
  for (int k = 0; k < 4; ++k) {
    v.push_back({ToneEvent::kSound, 800});
    v.push_back({ToneEvent::kDelay, 100});
    v.push_back({ToneEvent::kNoSound, 0});
  }
  return v;
}

void Append(std::vector<ToneEvent>& to, const std::vector<ToneEvent>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

uint8_t Steady(int fg, int bg = 0) { return Attr::Make(fg, bg, false); }
uint8_t Blinking(int fg, int bg = 0) { return Attr::Make(fg, bg, true); }

constexpr std::string_view kEsc = "\x1b";

class KeyDrillTest : public test::CourseTest {
 protected:
  void SetUp() override {
    CourseTest::SetUp();
    at_trial = nullptr;
    at_prompt = nullptr;
    trial_waits = prompt_waits = 0;
    targets.clear();
    keys.on_wait = [this] { OnWait(); };
  }

  // The learner: at each trial wait (cursor at (58,21)) and at each prompt
  // between series (cursor at (19,22)) the stroke to type; none ends the script.
  void OnWait() {
    if (con().CursorCol() == 58 && con().CursorRow() == 21) {
      targets.push_back(TargetIndex());
      if (at_trial) keys.Type(at_trial());
      ++trial_waits;
    } else if (con().CursorCol() == 19 && con().CursorRow() == 22) {
      if (at_prompt) keys.Type(at_prompt());
      ++prompt_waits;
    }
  }

  // A drill page's parameters on the text page frame, as the pages leave it.
  void Start(int level, const char* side = "R", int line = 3, int engheb = 1) {
    EXECNUM = static_cast<Integer>(level);
    SIDE = side;
    EXECLINE = static_cast<Integer>(line);
    RNDNUM = 6;
    ENGHEB = static_cast<Integer>(engheb);
    EXECNM = "חוור שקמ + H J K L : :םישקמה לוגרת"_cp;
    CPTNAME = "1 המר - םישקמ רותיא לוגרת"_cp;
    NEWTXPAGE();
    NORCLR();
  }
  // Runs the drill; false when the script ran out of keys first.
  bool Run() {
    try {
      EXECPROC();
      return true;
    } catch (const test::KeysExhausted&) {
      return false;
    }
  }

  // The legend index of the target on show, to tell targets apart.
  static int TargetIndex() { return EXECNUM == 1 ? (LINE - 1) * 10 + MAKAS : XX; }
  // The key that answers a target, written out rather than read from the drill's
  // own vectors: by row and place for the one-row drills (the space bar is the
  // grave accent for the left hand and a space for the right), by the drawn
  // legend index (1 to 51) for the all-keys drills.
  static std::string RightKey() {
    static constexpr std::string_view kRows[4] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL;",
                                                  "ZXCVBNM,./"};
    static constexpr std::string_view kByIndex =
        "1234567890QWERTYUIOPASDFGHJKL;ZXCVBNM,./     `   ' ";
    if (EXECNUM == 1) {
      if (LINE == 5) return MAKAS == 6 ? "`" : " ";
      return std::string(1, kRows[LINE - 1][MAKAS - 1]);
    }
    return std::string(1, kByIndex[XX - 1]);
  }
  // A digit key that is not the target.
  static std::string WrongKey() { return RightKey() == "1" ? "2" : "1"; }

  // The percentage cells (58..64) and the error cells (66..73) of series s.
  std::string Percent(int s) { return test::CellsText(con(), 58, 6 + s, 7); }
  std::string Errors(int s) { return test::CellsText(con(), 66, 6 + s, 8); }

  // Makes the next draw of the level-1 target give `draw` (0..5), through the seed.
  static void NextKeyDraw(int draw) {
    const Integer k1 = KB1, k2 = KB2, k3 = KB3;
    for (uint32_t s = 1;; ++s) {
      RandSeed = s;
      RNDKB();
      const bool hit = MAKAS == draw;
      KB1 = k1, KB2 = k2, KB3 = k3;
      if (hit) {
        RandSeed = s;
        return;
      }
    }
  }
  // Makes the next level-2/3 target the legend index `index` (1..40, or 46).
  static void NextLegendDraw(int index) {
    const int want = index == 46 ? 40 : index - 1;
    for (uint32_t s = 1;; ++s) {
      RandSeed = s;
      if (Random(41) == want) {
        RandSeed = s;
        return;
      }
    }
  }

  std::function<std::string()> at_trial, at_prompt;
  int trial_waits = 0, prompt_waits = 0;
  std::vector<int> targets;  // the target index at every trial wait
};

// ---------------------------------------------------------------- RNDKB

TEST_F(KeyDrillTest, RandomKeyNeverRepeatsOneOfTheLastThreeDraws) {
  for (uint32_t seed : {1u, 77u, 4242u, 99999u}) {
    SCOPED_TRACE(seed);
    RandSeed = seed;
    KB1 = KB2 = KB3 = -1;
    RNDNUM = 6;
    std::vector<int> draws;
    std::map<int, int> seen;
    for (int k = 0; k < 3000; ++k) {
      RNDKB();
      ASSERT_GE(MAKAS, 0);
      ASSERT_LT(MAKAS, 6);
      for (std::size_t back = 1; back <= 3 && back <= draws.size(); ++back)
        ASSERT_NE(MAKAS, draws[draws.size() - back]) << "draw " << k;
      ASSERT_EQ(KB1, MAKAS);
      if (!draws.empty()) {
        ASSERT_EQ(KB2, draws.back());
      }
      if (draws.size() >= 2) {
        ASSERT_EQ(KB3, draws[draws.size() - 2]);
      }
      draws.push_back(MAKAS);
      ++seen[MAKAS];
    }
    EXPECT_EQ(seen.size(), 6u);
  }
}

TEST_F(KeyDrillTest, RandomKeyIsEvenAmongTheAllowedValues) {
  // With 0, 1 and 2 remembered, 3, 4 and 5 are equally likely.
  std::map<int, int> count;
  RNDNUM = 6;
  for (uint32_t seed = 1; seed <= 3000; ++seed) {
    RandSeed = seed * 2654435761u;
    KB1 = 0, KB2 = 1, KB3 = 2;
    RNDKB();
    ++count[MAKAS];
  }
  EXPECT_EQ(count.size(), 3u);
  for (int v : {3, 4, 5}) {
    EXPECT_GT(count[v], 850) << v;
    EXPECT_LT(count[v], 1150) << v;
  }
}

TEST_F(KeyDrillTest, RandomKeyMemoryOutsideTheRangeExcludesFewer) {
  // Draws of a larger range (the all-keys sequence drill) leave values above 5
  // in the memory: only the one remembered value inside 0..5 is excluded.
  std::set<int> seen;
  RNDNUM = 6;
  for (uint32_t seed = 1; seed <= 500; ++seed) {
    RandSeed = seed;
    KB1 = 40, KB2 = 3, KB3 = 43;
    RNDKB();
    seen.insert(MAKAS);
    EXPECT_EQ(KB2, 40);
    EXPECT_EQ(KB3, 3);
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 4, 5}));
}

TEST_F(KeyDrillTest, RandomKeyWithNoAllowedValueReturnsInsteadOfDrawingForEver) {
  struct Case {
    int range, kb1, kb2, kb3;
  } cases[] = {{3, 0, 1, 2}, {1, 0, -1, -1}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    RNDNUM = static_cast<Integer>(c.range);
    KB1 = static_cast<Integer>(c.kb1), KB2 = static_cast<Integer>(c.kb2),
    KB3 = static_cast<Integer>(c.kb3);
    RNDKB();
    EXPECT_GE(MAKAS, 0) << c.range;
    EXPECT_LT(MAKAS, std::max(c.range, 1)) << c.range;
    EXPECT_EQ(KB1, MAKAS);
    EXPECT_EQ(KB2, c.kb1);
  }
}

TEST_F(KeyDrillTest, TargetsNeverRepeatWithinFourTrialsAcrossSeriesAndDrills) {
  // Two level-1 drills in a row; the memory KB1..KB3 is never reset, so the
  // rule holds over the series boundaries and from the first drill into the second.
  std::vector<int> all;
  for (const char* side : {"R", "L"}) {
    Start(1, side, 2);
    at_trial = [] { return RightKey(); };
    at_prompt = [] { return std::string("\r"); };
    ASSERT_TRUE(Run());
    EXPECT_EQ(trial_waits, 60);
    for (int idx : targets) {
      // The raw draw 0..5: key 6..10 or 1..5 of row 2, or the space bar (5).
      int draw = idx > 40 ? 5 : (idx - 11) - (SIDE == "R" ? 5 : 0);
      ASSERT_GE(draw, 0);
      ASSERT_LE(draw, 5);
      all.push_back(draw);
    }
    targets.clear();
    trial_waits = 0;
  }
  ASSERT_EQ(all.size(), 120u);
  for (std::size_t k = 0; k < all.size(); ++k)
    for (std::size_t back = 1; back <= 3 && back <= k; ++back)
      ASSERT_NE(all[k], all[k - back]) << "trial " << k;
  EXPECT_EQ(KB1, all[119]);
  EXPECT_EQ(KB2, all[118]);
  EXPECT_EQ(KB3, all[117]);
}

TEST_F(KeyDrillTest, FirstTargetAvoidsTheLastThreeDrawsOfAnEarlierDrill) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    Restart();
    Start(1, "R", 3);
    KB1 = 1, KB2 = 4, KB3 = 5;  // as an earlier drill left them
    RandSeed = seed;
    at_trial = [] { return std::string(kEsc); };
    ASSERT_TRUE(Run());
    ASSERT_EQ(targets.size(), 1u);
    // Draw 0, 2 or 3: keys H, K or L of the home row (indexes 26, 28, 29).
    EXPECT_TRUE(targets[0] == 26 || targets[0] == 28 || targets[0] == 29) << targets[0];
  }
}

// ---------------------------------------------------------------- results

TEST_F(KeyDrillTest, ResultsOfThreeSeriesWithTheirTones) {
  // Series 1 all right, series 2 three wrong keys, series 3 twenty wrong keys;
  // the learner goes on from the prompts with a letter and with Enter.
  struct Plan {
    int level;
    const char* side;
  } plans[] = {{1, "R"}, {1, "L"}, {2, "R"}, {3, "R"}};
  for (const Plan& p : plans) {
    SCOPED_TRACE(p.level);
    Restart();
    Start(p.level, p.side, 4);
    int n = 0;
    std::vector<ToneEvent> expected;
    at_trial = [&] {
      const int series = n / 20, trial = n % 20;
      ++n;
      const bool wrong = (series == 1 && (trial == 0 || trial == 7 || trial == 19)) || series == 2;
      if (wrong) Append(expected, kErrorTone);
      if (trial == 19) Append(expected, SeriesSignal());
      return wrong ? WrongKey() : RightKey();
    };
    const char* prompt_keys[] = {"x", "\r"};
    at_prompt = [&] { return std::string(prompt_keys[prompt_waits]); };
    ASSERT_TRUE(Run());
    EXPECT_EQ(trial_waits, 60);
    EXPECT_EQ(prompt_waits, 2);
    EXPECT_EQ(Percent(1), " 100%  ");
    EXPECT_EQ(Errors(1), "    0   ");
    EXPECT_EQ(Percent(2), "  85%  ");
    EXPECT_EQ(Errors(2), "    3   ");
    EXPECT_EQ(Percent(3), "   0%  ");
    EXPECT_EQ(Errors(3), "    20  ");
    for (int s = 1; s <= 3; ++s) {
      EXPECT_EQ(con().At(59, 6 + s).attr, Steady(4));
      EXPECT_EQ(con().At(70, 6 + s).attr, Steady(4));
      EXPECT_EQ(test::CellsText(con(), 75, 6 + s, 3), " " + std::to_string(s) + " ");
    }
    EXPECT_EQ(keys.events, expected);
    EXPECT_EQ(BAD, 0);
    EXPECT_DOUBLE_EQ(TOTAL, 0.0);
    EXPECT_EQ(PRTOTAL, "  0");
  }
}

TEST_F(KeyDrillTest, PercentagesRoundToWholeNumbersInThreeCells) {
  // Every error count 0..20 of a first series: percentage and error cells.
  for (int errors = 0; errors <= 20; ++errors) {
    SCOPED_TRACE(errors);
    Restart();
    Start(2);
    int n = 0;
    at_trial = [&] { return n++ < errors ? WrongKey() : RightKey(); };
    at_prompt = [] { return std::string(kEsc); };
    ASSERT_TRUE(Run());
    const int pct = (20 - errors) * 5;
    std::string p = std::to_string(pct);
    EXPECT_EQ(Percent(1), " " + std::string(3 - p.size(), ' ') + p + "%  ");
    std::string e = std::to_string(errors);
    EXPECT_EQ(Errors(1), "    " + e + std::string(4 - e.size(), ' '));
    EXPECT_EQ(Percent(2), "       ");
    EXPECT_EQ(SWOUT, 1);
  }
}

TEST_F(KeyDrillTest, EnterIsRefusedWithTheErrorToneAndTheTargetStays) {
  Start(1, "R", 3);
  int n = 0;
  std::vector<std::string> screens;
  std::vector<int> target_at_wait;
  at_trial = [&] {
    screens.push_back(test::ScreenText(con()));
    target_at_wait.push_back(TargetIndex());
    return n++ < 5 ? std::string("\r") : (n > 6 ? std::string(kEsc) : RightKey());
  };
  ASSERT_TRUE(Run());
  ASSERT_EQ(screens.size(), 7u);  // five Enters, the right key, Esc in trial 2
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(screens[k], screens[0]) << k;
    EXPECT_EQ(target_at_wait[k], target_at_wait[0]);
  }
  EXPECT_EQ(test::CellsText(con(), 3, 3, 3), "2  ");  // the right key ended trial 1
  EXPECT_EQ(BAD, 0);
  std::vector<ToneEvent> expected;
  for (int k = 0; k < 5; ++k) Append(expected, kErrorTone);
  EXPECT_EQ(keys.events, expected);
}

// ---------------------------------------------------------------- judging

TEST_F(KeyDrillTest, KeysAreJudgedByTheirLatinCharacter) {
  // level, hand, row, language, the target (a level-1 draw 0..5 or a legend
  // index), the stroke typed, and whether it counts as right.
  struct Case {
    const char* name;
    int level;
    const char* side;
    int line, engheb, target;
    std::string stroke;
    bool right;
  } cases[] = {
      {"J", 1, "R", 3, 1, 1, "J", true},
      {"j for J", 1, "R", 3, 1, 1, "j", true},
      {"K for J", 1, "R", 3, 1, 1, "k", false},
      {"space for J", 1, "R", 3, 1, 1, " ", true},
      {"; for ;", 1, "R", 3, 1, 4, ";", true},
      {": for ;", 1, "R", 3, 1, 4, ":", false},
      {"right hand space bar: space", 1, "R", 3, 1, 5, " ", true},
      {"right hand space bar: grave", 1, "R", 3, 1, 5, "`", false},
      {"right hand space bar: a letter", 1, "R", 3, 1, 5, "h", false},
      {"left hand space bar: space", 1, "L", 3, 1, 5, " ", true},
      {"left hand space bar: grave", 1, "L", 3, 1, 5, "`", true},
      {"left hand space bar: a letter", 1, "L", 3, 1, 5, "a", false},
      {"PgDn counts as Q", 1, "L", 2, 1, 0, std::string("\0Q", 2), true},
      {"PgDn for W", 1, "L", 2, 1, 1, std::string("\0Q", 2), false},
      {"q for Q", 1, "L", 2, 1, 0, "q", true},
      {"digit row: 0", 1, "R", 1, 1, 4, "0", true},
      {"lower row: /", 1, "R", 4, 1, 4, "/", true},
      {"lower row: ? for /", 1, "R", 4, 1, 4, "?", false},
      {"Hebrew course, level 1: the Latin key", 1, "L", 3, 2, 0, "a", true},
      {"Hebrew course, level 1: the Hebrew letter", 1, "L", 3, 2, 0, std::string("ש"_cp), false},
      {"level 2 Hebrew: a for ש", 2, "R", 3, 2, 21, "a", true},
      {"level 2 Hebrew: ש for ש", 2, "R", 3, 2, 21, std::string("ש"_cp), false},
      {"level 2 Hebrew: , for ת", 2, "R", 3, 2, 38, ",", true},
      {"level 2 Hebrew: ת for ת", 2, "R", 3, 2, 38, std::string("ת"_cp), false},
      {"level 2 Hebrew: grave for ;", 2, "R", 3, 2, 46, "`", true},
      {"level 2 Hebrew: ; for ;", 2, "R", 3, 2, 46, ";", false},
      {"level 2 English: grave", 2, "R", 3, 1, 46, "`", true},
      {"level 2: space for any key", 2, "R", 3, 1, 17, " ", true},
      {"level 2: u for U", 2, "R", 3, 1, 17, "u", true},
      {"level 3: z for Z", 3, "R", 3, 1, 31, "z", true},
      {"level 3: x for Z", 3, "R", 3, 1, 31, "x", false},
      {"an arrow key: its scan code H", 2, "R", 3, 1, 26, std::string("\0H", 2), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    Start(c.level, c.side, c.line, c.engheb);
    if (c.level == 1)
      NextKeyDraw(c.target);
    else
      NextLegendDraw(c.target);
    int bad_after = -1;
    at_trial = [&] {
      if (trial_waits == 0) return c.stroke;
      bad_after = BAD;
      return std::string(kEsc);
    };
    ASSERT_TRUE(Run());
    ASSERT_EQ(targets.size(), 2u);
    const bool right_hand = std::string(c.side) == "R";
    const int index = c.level > 1    ? c.target
                      : c.target < 5 ? (c.line - 1) * 10 + c.target + (right_hand ? 6 : 1)
                      : right_hand   ? 51
                                     : 46;
    EXPECT_EQ(targets[0], index);
    EXPECT_EQ(bad_after, c.right ? 0 : 1);
    EXPECT_EQ(keys.events, c.right ? std::vector<ToneEvent>{} : kErrorTone);
  }
}

TEST_F(KeyDrillTest, HebrewCourseShowsTheHebrewLegendOfTheTarget) {
  struct Case {
    int engheb, index;
    std::string shown;
  } cases[] = {{2, 21, "ש"}, {1, 21, "A"}, {2, 46, ";"}, {1, 46, "`"}, {2, 11, "/"}, {2, 1, "1"}};
  for (const Case& c : cases) {
    Restart();
    Start(2, "R", 3, c.engheb);
    NextLegendDraw(c.index);
    std::string shown;
    at_trial = [&] {
      shown = test::CellsText(con(), 52, 21, 1);
      return std::string(kEsc);
    };
    ASSERT_TRUE(Run());
    EXPECT_EQ(shown, c.shown) << c.index;
    EXPECT_EQ(test::CellsText(con(), 8, 9, 1),
              c.engheb == 1 ? "Q" : "/");  // the keyboard's legends
  }
}

// ---------------------------------------------------------------- colours

TEST_F(KeyDrillTest, TargetFrameBlinksRedAndTurnsYellowAgainAfterTheKey) {
  // Level 1: the target's outline blinks red while the trial waits; the other
  // frames are yellow; after the key the outline is yellow again.
  struct Case {
    const char* side;
    int line, draw;
  } cases[] = {{"R", 3, 1}, {"L", 2, 3}, {"R", 4, 5}, {"L", 1, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.side) + std::to_string(c.line) + ":" + std::to_string(c.draw));
    Restart();
    Start(1, c.side, c.line);
    NextKeyDraw(c.draw);
    std::map<std::pair<int, int>, uint8_t> at_wait;
    const bool space = c.draw == 5;
    const int m = c.draw + (std::string(c.side) == "R" ? 6 : 1);
    const int x1 = 5 * m + 2 * c.line - 3, y1 = 4 + 3 * c.line;
    std::vector<std::pair<int, int>> outline;
    if (space) {
      outline = {{13, 17}, {30, 17}, {57, 17}, {13, 18}, {40, 18}, {57, 18}};
    } else {
      outline = {{x1, y1}, {x1 + 4, y1}, {x1, y1 - 1}, {x1 + 4, y1 - 1}, {x1 + 2, y1 - 2}};
    }
    // Another frame, which stays yellow: the A key's corner, or the space bar.
    const std::pair<int, int> other = space ? std::pair{8, 13} : std::pair{30, 18};
    at_trial = [&] {
      if (trial_waits > 0) return std::string(kEsc);
      for (auto p : outline) at_wait[p] = con().At(p.first, p.second).attr;
      at_wait[other] = con().At(other.first, other.second).attr;
      return RightKey();
    };
    ASSERT_TRUE(Run());
    ASSERT_EQ(trial_waits, 2);
    EXPECT_EQ(at_wait[other], Steady(14));
    if (!space) {
      EXPECT_EQ(con().At(x1 + 2, y1 - 1).ch, LTRVEC[(c.line - 1) * 10 + m].At(1));
    }
    // The outline after trial 2 was drawn: it blinks again only when trial 2
    // chose the same key, which the memory forbids.
    for (auto p : outline) {
      EXPECT_EQ(at_wait[p], Blinking(4)) << p.first << "," << p.second;
      EXPECT_EQ(con().At(p.first, p.second).attr, Steady(14)) << p.first << "," << p.second;
    }
  }
}

TEST_F(KeyDrillTest, LegendTargetBlinksWhiteInARedBox) {
  Start(2, "R", 3, 1);
  NextLegendDraw(27);  // J
  at_trial = [] { return std::string(kEsc); };
  ASSERT_TRUE(Run());
  EXPECT_EQ(test::CellsText(con(), 50, 20, 5), "╔═══╗");
  EXPECT_EQ(test::CellsText(con(), 50, 21, 5), "║ J ║");
  EXPECT_EQ(test::CellsText(con(), 50, 22, 5), "╚═══╝");
  EXPECT_EQ(con().At(52, 21).attr, Blinking(15));
  for (int x : {50, 51, 53, 54}) EXPECT_EQ(con().At(x, 21).attr, Steady(4));
  EXPECT_EQ(test::CellsText(con(), 13, 21, 34),
            Cp862ToUtf8("!!!חוורה שקמל הנווכה ,קיר עובירהשכ"_cp));
  EXPECT_EQ(con().At(13, 21).attr, Steady(4));
  EXPECT_EQ(con().At(46, 21).attr, Steady(4));
  // The wait: blinking white in force, cursor at (58,21).
  EXPECT_EQ(con().CursorCol(), 58);
  EXPECT_EQ(con().CursorRow(), 21);
  EXPECT_EQ(con().TextAttr(), Blinking(15));
}

TEST_F(KeyDrillTest, TrialNumberColours) {
  // Yellow in trial 1 of every series and in every trial of level 1; from trial 2
  // on at levels 2 and 3, the blinking white the key wait left.
  for (int level : {1, 2, 3}) {
    SCOPED_TRACE(level);
    Restart();
    Start(level);
    std::vector<uint8_t> attrs;
    std::vector<std::string> numbers;
    at_trial = [&] {
      attrs.push_back(con().At(3, 3).attr);
      numbers.push_back(test::CellsText(con(), 3, 3, 3));
      if (trial_waits == 24) return std::string(kEsc);  // trial 5 of series 2
      return RightKey();
    };
    at_prompt = [] { return std::string("n"); };
    ASSERT_TRUE(Run());
    ASSERT_EQ(attrs.size(), 25u);
    for (std::size_t k = 0; k < attrs.size(); ++k) {
      const int trial = static_cast<int>(k % 20) + 1;
      const uint8_t want = (level == 1 || trial == 1) ? Steady(14) : Blinking(15);
      EXPECT_EQ(attrs[k], want) << "wait " << k;
      std::string n = std::to_string(trial) + " ";
      EXPECT_EQ(numbers[k].substr(0, n.size()), n) << "wait " << k;
    }
    // "1 " rubs out the second digit of the "20" before it.
    EXPECT_EQ(numbers[20], "1  ");
    EXPECT_EQ(numbers[19], "20 ");
  }
}

// ---------------------------------------------------------------- screens

TEST_F(KeyDrillTest, PromptBetweenSeriesAndTheStartOfTheNext) {
  for (int level : {1, 2}) {
    SCOPED_TRACE(level);
    Restart();
    Start(level);
    std::string prompt_screen;
    uint8_t message_attr = 0, prompt_attr = 0, box_attr = 0xFF;
    std::string row20, row22;
    uint8_t wiped_attr = 0xFF;
    at_trial = [&] {
      if (trial_waits == 20) {  // series 2, trial 1
        row20 = test::CellsText(con(), 35, 20, 15);
        row22 = test::CellsText(con(), 20, 22, 30);
        wiped_attr = con().At(35, 20).attr;
        return std::string(kEsc);
      }
      return RightKey();
    };
    at_prompt = [&] {
      prompt_screen = test::ScreenText(con());
      message_attr = con().At(35, 20).attr;
      prompt_attr = con().At(20, 22).attr;
      box_attr = con().At(51, 21).attr;
      return std::string("a");  // any key but Esc goes on
    };
    ASSERT_TRUE(Run());
    ASSERT_EQ(prompt_waits, 1);
    std::string message = "1" + Cp862ToUtf8(":סמ לוגרת םויס"_cp);
    std::string prompt = Cp862ToUtf8("(האיציל Esc) אבה ליגרתה תליחתל ENTER שקה"_cp);
    EXPECT_NE(prompt_screen.find(message), std::string::npos);
    EXPECT_NE(prompt_screen.find(prompt), std::string::npos);
    EXPECT_EQ(message_attr, Blinking(4));
    EXPECT_EQ(prompt_attr, Steady(14));
    EXPECT_EQ(box_attr, Steady(0));  // the box and the hint rubbed out in black
    // Series 2 began: its first trial wiped the message and the prompt.
    EXPECT_EQ(row20, std::string(15, ' '));
    EXPECT_EQ(row22, std::string(30, ' '));
    EXPECT_EQ(wiped_attr, Steady(0));  // wiped in black
    EXPECT_EQ(Percent(1), " 100%  ");
    EXPECT_EQ(SWOUT, 0);
    EXPECT_EQ(CH, 27);
  }
}

TEST_F(KeyDrillTest, EscAtThePromptLeavesMessageAndPromptStanding) {
  Start(2);
  at_trial = [] { return RightKey(); };
  at_prompt = [] { return std::string(kEsc); };
  keys.record_screens = true;
  ASSERT_TRUE(Run());
  EXPECT_EQ(trial_waits, 20);
  EXPECT_EQ(test::ScreenText(con()), keys.screens_at_read.back());
  EXPECT_EQ(SWOUT, 1);
  EXPECT_EQ(CH, 27);
  EXPECT_EQ(Percent(1), " 100%  ");
  EXPECT_EQ(Percent(2), "       ");
  EXPECT_EQ(keys.events, SeriesSignal());
}

TEST_F(KeyDrillTest, EscInTheFirstTrialLeavesTheTargetAndABlankTable) {
  for (int level : {1, 2, 3}) {
    SCOPED_TRACE(level);
    Restart();
    Start(level);
    keys.record_screens = true;
    at_trial = [] { return std::string(kEsc); };
    ASSERT_TRUE(Run());
    ASSERT_EQ(keys.screens_at_read.size(), 1u);
    EXPECT_EQ(test::ScreenText(con()), keys.screens_at_read[0]);
    for (int s = 1; s <= 3; ++s) {
      EXPECT_EQ(Percent(s), "       ");
      EXPECT_EQ(Errors(s), "        ");
    }
    EXPECT_TRUE(keys.events.empty());
    EXPECT_EQ(CH, 27);
    EXPECT_EQ(SWOUT, 0);  // FUNKEY1 leaves the latch alone
    // Legends at levels 1 and 2, empty frames at level 3.
    EXPECT_EQ(test::CellsText(con(), 6, 6, 1), level == 3 ? " " : "1");
    EXPECT_EQ(test::CellsText(con(), 10, 12, 1), level == 3 ? " " : "A");
    EXPECT_EQ(test::CellsText(con(), 8, 12, 1), "│");
    if (level == 1) {
      const int x1 = 5 * MAKAS + 2 * LINE - 3, y1 = 4 + 3 * LINE;
      if (LINE == 5)
        EXPECT_EQ(con().At(13, 18).attr, Blinking(4));
      else
        EXPECT_EQ(con().At(x1, y1).attr, Blinking(4));
    } else {
      EXPECT_EQ(con().At(52, 21).attr, Blinking(15));
      EXPECT_EQ(con().At(52, 21).ch, LTRVEC[XX].At(1));
    }
  }
}

TEST_F(KeyDrillTest, AfterTheThirdSeriesRowsTwentyToTwentyThreeAreCleared) {
  Start(2);
  at_trial = [] { return RightKey(); };
  at_prompt = [] { return std::string("\r"); };
  ASSERT_TRUE(Run());
  EXPECT_EQ(trial_waits, 60);
  EXPECT_EQ(prompt_waits, 2);  // none after the third series
  for (int row = 20; row <= 23; ++row) {
    EXPECT_EQ(test::CellsText(con(), 10, row, 70), std::string(70, ' ')) << row;
    EXPECT_EQ(con().At(10, row).attr, Steady(0));
    EXPECT_EQ(con().At(79, row).attr, Steady(0));
  }
  // The frame's border beside them and everything above stays.
  EXPECT_EQ(test::CellsText(con(), 1, 21, 1), "░");
  EXPECT_EQ(test::CellsText(con(), 80, 21, 1), "░");
  EXPECT_EQ(test::CellsText(con(), 3, 3, 3), "20 ");
  for (int s = 1; s <= 3; ++s) EXPECT_EQ(Percent(s), " 100%  ");
  EXPECT_EQ(test::CellsText(con(), 5, 25, 15), Cp862ToUtf8("האיציל-Esc  שקה"_cp));
  EXPECT_EQ(con().At(5, 25).attr, Steady(14));
  EXPECT_EQ(test::CellsText(con(), 10, 12, 1), "A");
  EXPECT_EQ(X, 4);
  EXPECT_EQ(keys.events.size(), 3 * SeriesSignal().size());
}

// The screens of the drill compared with golden files: the first trial wait at
// each level, the prompt after series 1, and the screen on return after series 3.
// The files hold the characters of the cells; what the drill rubs out by writing
// it again in black (the target box and the hint at the prompt) stays in them.
// A trial of every seven gets a wrong key.
TEST_F(KeyDrillTest, GoldenScreens) {
  struct Case {
    const char* file;
    int level;
    const char* side;
    int line, engheb;
    int stop_at_wait;  // the trial wait whose screen is taken, or -1: the prompt, -2: the end
  } cases[] = {
      {"keydrill_level1_wait.txt", 1, "R", 3, 1, 0},
      {"keydrill_level1_left_heb_wait.txt", 1, "L", 2, 2, 0},
      {"keydrill_level2_heb_wait.txt", 2, "R", 3, 2, 0},
      {"keydrill_level3_wait.txt", 3, "R", 3, 1, 1},
      {"keydrill_level2_prompt.txt", 2, "R", 3, 1, -1},
      {"keydrill_level1_done.txt", 1, "R", 3, 1, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Restart();
    Start(c.level, c.side, c.line, c.engheb);
    std::string screen;
    at_trial = [&] {
      if (trial_waits == c.stop_at_wait) {
        screen = test::ScreenText(con());
        return std::string(kEsc);
      }
      return trial_waits % 7 == 3 ? WrongKey() : RightKey();
    };
    at_prompt = [&] {
      if (c.stop_at_wait == -1) {
        screen = test::ScreenText(con());
        return std::string(kEsc);
      }
      return std::string("\r");
    };
    ASSERT_TRUE(Run());
    if (c.stop_at_wait == -2) screen = test::ScreenText(con());
    std::string golden = test::ReadGolden(c.file);
    if (golden != screen) test::WriteActual(c.file, screen);
    EXPECT_TRUE(screen == golden) << test::SideBySide(golden, screen);
  }
}

}  // namespace
}  // namespace dk
