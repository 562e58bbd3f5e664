// The sequence drill on the scripted platform: the sequences it draws, the
// judging of keys in both layouts, the results cells, the timing by the clock and
// by the idle passes, the screens of exercises, and every way out of the drill.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/cp862.hpp"
#include "drills/sequence.hpp"
#include "lessons/frame.hpp"
#include "support/course_fixture.hpp"
#include "support/golden.hpp"
#include "varbl.hpp"

namespace dk {
namespace {

using test::CellsText;
using test::ToneEvent;

// One idle pass of the counted key wait: 20 ms.
constexpr int64_t kMs = 1'000'000;
constexpr int64_t kPassNs = 20 * kMs;

// Result row of exercise j (1..4) on a screen.
int ResultRow(int j) { return 5 + 4 * j; }

std::string BlankScreen() {
  std::string s;
  for (int r = 0; r < 25; ++r) s += std::string(80, ' ') + "\n";
  return s;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class SequenceTest : public test::CourseTest {
 protected:
  void SetUp() override {
    CourseTest::SetUp();
    keys.record_screens = true;
    keys.wait_before_stroke_ns = 3 * kPassNs + kPassNs / 2;  // three passes before each key
    EXECNM = std::string(20, 'T');
  }
  // Kind 3 on the given lines (code page 862) of the language `engheb`.
  void Lines(int engheb, const std::vector<std::string>& lines) {
    ENGHEB = static_cast<Integer>(engheb);
    for (std::size_t n = 0; n < lines.size(); ++n) (engheb == 1 ? VE : VH)[n + 1] = lines[n];
    IRN = static_cast<Integer>(lines.size());
    ISR = 1;
    EXECNUM = 3;
  }
  // Runs the drill; false when it ran out of keys instead of returning.
  bool Run() {
    try {
      EXECPROC3();
      return true;
    } catch (const test::KeysExhausted&) {
      return false;
    }
  }
  // The console as it stood at the last key wait (the final wait when the
  // drill ended there), for cells and colours after the drill has cleared it.
  Console at_wait;
  void KeepScreenAtWaits() {
    keys.on_wait = [this] { at_wait = con(); };
  }
  std::string Cells(int col, int row, int len) { return CellsText(at_wait, col, row, len); }
  int Fg(int col, int row) { return Attr::Fg(at_wait.At(col, row).attr); }
};

// English keys for a line: `bad` wrong keys ("#") spread from the first
// character on, at most four on one character (the fourth gives it up), and the
// right key typed in lower case after fewer than four.
std::string EnglishKeys(const std::string& line, int bad) {
  std::string k;
  for (char c : line) {
    int w = std::min(bad, 4);
    bad -= w;
    k += std::string(static_cast<std::size_t>(w), '#');
    if (w < 4) k += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return k;
}

TEST_F(SequenceTest, RandomSequencesUseTheKindsKeysWithoutRecentRepeats) {
  struct Case {
    const char* name;
    int kind, engheb, execline;
    const char* side;
    int rndnum;
    std::string allowed;  // code page 862
    bool only_grave_repeats;
  } cases[] = {
      {"right hand, home row, English", 1, 1, 3, "R", 6, "HJKL; ", false},
      {"left hand, digit row, Hebrew", 1, 2, 1, "L", 6, "12345 ", false},
      {"right hand, lower row, Hebrew", 1, 2, 4, "R", 6, "\x8E\x96\x9A\x95. ", false},
      {"all keys, English", 2, 1, 0, "", 44, "1234567890QWERTYUIOPASDFGHJKL;ZXCVBNM,./ `", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Restart();
    ENGHEB = static_cast<Integer>(k.engheb);
    EXECNUM = static_cast<Integer>(k.kind);
    EXECLINE = static_cast<Integer>(k.execline);
    SIDE = k.side;
    RNDNUM = static_cast<Integer>(k.rndnum);
    IRN = 6;  // across a fresh screen after the fourth
    // Draws of an earlier drill: the first characters avoid them (kind 1, right
    // hand: draws 0, 1, 2 are H, J, K).
    KB1 = 0, KB2 = 1, KB3 = 2;
    std::vector<std::string> seqs;
    // Every key wrong: each character is given up after four, and any key passes
    // the prompts. The first wait of an exercise records its sequence.
    keys.on_wait = [&] {
      if (XX == NUM && BAD == 0 && NUM > 0) {
        seqs.emplace_back(EXECSTR.View());
        int row = LINE + 1;
        std::string shown =
            k.engheb == 1 ? CellsText(con(), 4, row, NUM) : CellsText(con(), 45 - NUM, row, NUM);
        EXPECT_EQ(shown, Cp862ToUtf8(EXECSTR.View()));
      }
      if (keys.KeysLeft() == 0) keys.Type("#");
    };
    ASSERT_TRUE(Run());
    ASSERT_EQ(seqs.size(), 6u);
    std::string all;
    for (const std::string& s : seqs) {
      EXPECT_GE(s.size(), 21u);
      EXPECT_LE(s.size(), 40u);
      all += s;
    }
    if (k.kind == 1) {
      EXPECT_EQ(std::string("HJK").find(all[0]), std::string::npos) << all;
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
      ASSERT_NE(k.allowed.find(all[i]), std::string::npos) << "char " << int(uint8_t(all[i]));
      for (std::size_t b = 1; b <= 3 && b <= i; ++b) {
        if (all[i] == all[i - b] && !(k.only_grave_repeats && all[i] == '`'))
          ADD_FAILURE() << "repeat within four at " << i << ": " << all;
      }
    }
    // Over 6 exercises each of the six keys of a row comes up.
    if (k.kind == 1) {
      for (char c : k.allowed) EXPECT_NE(all.find(c), std::string::npos) << c;
    }
  }
}

TEST_F(SequenceTest, JudgingInBothLayouts) {
  struct Case {
    const char* name;
    int engheb;
    std::string line;  // code page 862, as stored (visual order)
    std::string keys;  // one stroke each
    int bad;
    std::string marks;  // per character left to right: r red (right), w white (given up)
  } cases[] = {
      {"English letters match in either case", 1, "abC", "AbC", 0, "rrr"},
      {"English key upper-cased, sequence upper-cased", 1, "J;", "j;", 0, "rr"},
      {"shifted punctuation is wrong", 1, ";", "::::", 4, "w"},
      {"space", 1, "a b", "a b", 0, "rrr"},
      {"Hebrew: a for shin", 2, "\x99", "a", 0, "r"},
      {"Hebrew: comma for tav", 2, "\x9A", ",", 0, "r"},
      {"Hebrew: grave accent for ;", 2, ";", "`", 0, "r"},
      {"Hebrew: apostrophe for ,", 2, ",", "'", 0, "r"},
      {"Hebrew: W for the apostrophe, Q for /", 2, "'/", "qw", 0, "rr"},
      {"Hebrew letter typed in Hebrew mode", 2, "\x99", "\x99", 0, "r"},
      {"Hebrew mode comma is tav, wrong for ,", 2, ",", ",,,,", 4, "w"},
      {"Latin letter in a Hebrew line never matches", 2, "a", "aAaA", 4, "w"},
      {"Hebrew typed from the right end", 2, "\x81\x80", "tc", 0, "rr"},
      {"Hebrew from the left end is wrong", 2, "\x81\x80", "ctc", 1, "rr"},
      {"an unmapped practice character is given up", 2, std::string(1, char(kUnmappedText)), "####",
       4, "w"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Restart();
    Lines(k.engheb, {k.line});
    keys.Press(k.keys);
    keys.Press("x");  // the final wait
    KeepScreenAtWaits();
    ASSERT_TRUE(Run());
    EXPECT_EQ(keys.KeysLeft(), 0u);
    EXPECT_EQ(BAD, k.bad);
    EXPECT_EQ(keys.events.size(), static_cast<std::size_t>(6 * k.bad));  // one error tone each
    EXPECT_EQ(TrimRight(Cells(69, 9, 4)), std::to_string(k.bad));
    int n = static_cast<int>(k.line.size());
    int first = k.engheb == 1 ? 4 : 45 - n;
    std::string marks;
    for (int c = first; c < first + n; ++c) {
      EXPECT_EQ(at_wait.At(c, 8).ch, 178) << c;
      marks += Fg(c, 8) == 4 ? 'r' : Fg(c, 8) == 15 ? 'w' : '?';
    }
    EXPECT_EQ(marks, k.marks);
  }
}

TEST_F(SequenceTest, WrongKeysInARowAndGivingUp) {
  // a: three wrong, then right (red mark); b: four wrong, given up (white mark,
  // pointer on); c: three wrong count afresh, then right.
  Lines(1, {"abc"});
  keys.Press(
      "###a####"
      "###c");
  keys.Press("x");
  KeepScreenAtWaits();
  std::vector<std::pair<int, int>> after_each;  // (PTR, MONET) at each wait
  auto keep = keys.on_wait;
  keys.on_wait = [&] {
    keep();
    after_each.push_back({PTR, MONET});
  };
  ASSERT_TRUE(Run());
  EXPECT_EQ(BAD, 10);
  std::vector<ToneEvent> tone = {{ToneEvent::kSound, 150}, {ToneEvent::kDelay, 200},
                                 {ToneEvent::kNoSound, 0}, {ToneEvent::kSound, 150},
                                 {ToneEvent::kDelay, 200}, {ToneEvent::kNoSound, 0}};
  std::vector<ToneEvent> ten;
  for (int n = 0; n < 10; ++n) ten.insert(ten.end(), tone.begin(), tone.end());
  EXPECT_EQ(keys.events, ten);
  EXPECT_EQ(Fg(4, 8), 4);
  EXPECT_EQ(Fg(5, 8), 15);
  EXPECT_EQ(Fg(6, 8), 4);
  // The pointer stays on a through three wrong keys, moves after the right one,
  // stays on b through three, moves after the fourth.
  ASSERT_GE(after_each.size(), 9u);
  std::vector<int> ptr;
  for (std::size_t n = 0; n < 9; ++n) ptr.push_back(after_each[n].first);
  EXPECT_EQ(ptr, (std::vector<int>{4, 4, 4, 4, 5, 5, 5, 5, 6}));
  EXPECT_EQ(after_each[8].second, 0);  // c starts with no wrong keys counted
  EXPECT_EQ(Cells(60, 9, 6), " -233%");
  // The pointer after the last character, red; the one before it erased.
  EXPECT_EQ(at_wait.At(7, 9).ch, 30);
  EXPECT_EQ(Fg(7, 9), 4);
  EXPECT_EQ(Fg(6, 9), 0);
}

TEST_F(SequenceTest, PercentageCells) {
  struct Case {
    int num, bad;
    std::string cells;  // columns 60..65
  } cases[] = {
      {30, 0, " 100% "},   {30, 3, "  90% "},
      {30, 45, " -50% "},  {40, 3, "  93% "},  // 92.5 rounds away from zero
      {40, 41, "  -3% "},                      // -2.5 likewise
      {21, 22, "  -5% "},                      // -4.76
      {30, 120, " -300%"},  // every character given up: four characters, shown whole
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.num) + " keys, " + std::to_string(k.bad) + " wrong");
    Restart();
    std::string line(static_cast<std::size_t>(k.num), 'a');
    Lines(1, {line});
    keys.Press(EnglishKeys(line, k.bad));
    keys.Press("x");
    KeepScreenAtWaits();
    ASSERT_TRUE(Run());
    EXPECT_EQ(keys.KeysLeft(), 0u);
    EXPECT_EQ(Cells(60, 9, 6), k.cells);
    EXPECT_EQ(TrimRight(Cells(69, 9, 4)), std::to_string(k.bad));
    EXPECT_EQ(TrimRight(Cells(75, 9, 3)), std::to_string(k.num));
  }
}

TEST_F(SequenceTest, TimeByTheClockOrByTheIdlePasses) {
  struct Case {
    const char* name;
    int start_cs, end_cs;  // time of day in hundredths
    double tmloop;
    int passes;  // idle passes before each key
    int num;
    const char* time;  // cells 55..58
    const char* rate;  // cells 49..52
  } cases[] = {
      {"30 keys in 17 s", 3600 * 100 * 10, 3600 * 100 * 10 + 1700, 4700, 3, 30, "17", "105"},
      {"the hour changes: 10:59:50 to 11:00:12", (10 * 3600 + 59 * 60 + 50) * 100,
       (11 * 3600 + 12) * 100, 4700, 3, 30, "22", "81"},
      {"a second boundary crossed in a tenth", 3600 * 100 * 10 + 95, 3600 * 100 * 10 + 105, 4700, 3,
       30, "1", "1800"},
      {"within one second: 150 passes at 10 a second", 3600 * 100 * 10 + 10, 3600 * 100 * 10 + 90,
       10, 5, 30, "15", "120"},
      {"within one second: 1.5 s rounds up", 3600 * 100 * 10, 3600 * 100 * 10, 10, 5, 3, "2", "90"},
      {"within one second: 1.4 s rounds down", 3600 * 100 * 10, 3600 * 100 * 10, 10, 7, 2, "1",
       "120"},
      {"within one second: 2.5 s rounds up", 3600 * 100 * 10, 3600 * 100 * 10, 10, 5, 5, "3",
       "100"},
      {"within one second: 2.45 s rounds down", 3600 * 100 * 10, 3600 * 100 * 10, 20, 7, 7, "2",
       "210"},
      {"within one second: 0 s has no rate", 3600 * 100 * 10, 3600 * 100 * 10, 100, 5, 3, "0", "-"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Restart();
    Lines(1, {std::string(static_cast<std::size_t>(k.num), 'k')});
    TMLOOP = k.tmloop;
    keys.wait_before_stroke_ns = k.passes * kPassNs + kPassNs / 4;
    keys.clock_cs = k.start_cs;
    keys.Press(std::string(static_cast<std::size_t>(k.num), 'k'));
    keys.Press("x");
    int fetched = 0;
    keys.on_wait = [&] {
      if (++fetched == k.num) keys.clock_cs = k.end_cs;  // the last key is typed at the end time
      at_wait = con();
    };
    ASSERT_TRUE(Run());
    EXPECT_EQ(TrimRight(Cells(55, 9, 4)), k.time);
    EXPECT_EQ(TrimRight(Cells(49, 9, 4)), k.rate);
    EXPECT_EQ(ZMAN, std::stoi(k.time));
  }
}

// What a loop polling for a key in passes of pass_ns counts while it waits
// wait_ns for the key: the passes that end before the key comes (the key ends the
// pass it arrives in, which is not counted).
long RealPasses(int64_t wait_ns, int64_t pass_ns) {
  long passes = 0;
  for (int64_t end = pass_ns; end <= wait_ns; end += pass_ns) ++passes;
  return passes;
}

// The idle passes are counted from the time each key wait lasts, as a loop of
// 20 ms passes would have counted them, and the fallback time is their count over
// TMLOOP, rounded.
TEST_F(SequenceTest, IdlePassesAreThoseOfAPollingLoopForTheSameKeyTimings) {
  struct Stroke {
    int64_t wait_ns;
    const char* keys;  // typed together
  };
  struct Case {
    const char* name;
    std::vector<Stroke> strokes;
  } cases[] = {
      {"a key at once", {{0, "a"}}},
      {"a key typed ahead with the one before waits no pass", {{30 * kMs, "ab"}}},
      {"a key after a fraction of a pass", {{kPassNs - 1, "a"}}},
      {"a key after exactly one pass", {{kPassNs, "a"}}},
      {"keys 30 ms apart: a pass each, the rest is not carried over",
       {{30 * kMs, "a"}, {30 * kMs, "b"}, {30 * kMs, "c"}}},
      {"a key after many passes", {{1234 * kMs, "a"}, {999 * kMs, "b"}}},
      {"minutes of waiting", {{3 * 60'000 * kMs + 7 * kMs, "a"}, {10 * 60'000 * kMs, "b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    std::string line;
    long want = 0;
    for (const Stroke& st : c.strokes) {
      keys.TypeAfter(st.wait_ns, st.keys);
      line += st.keys;
      want += RealPasses(st.wait_ns, kPassNs);
    }
    keys.Press("x");  // the final wait
    Lines(1, {line});
    TMLOOP = 10;
    keys.clock_cs = 3600 * 100 * 10;  // the clock does not advance
    KeepScreenAtWaits();
    ASSERT_TRUE(Run());
    EXPECT_EQ(TIME * 10, static_cast<double>(want));
    const long seconds = (want + 5) / 10;
    EXPECT_EQ(ZMAN, seconds);
    EXPECT_EQ(TrimRight(Cells(55, 9, 4)), std::to_string(seconds));
  }
}

// A check for a waiting key (FUNKEY's second read at the prompt) does not wait;
// every wait of the drill is a key wait of the exercise or a read.
TEST_F(SequenceTest, OnlyTheKeyWaitsOfTheExerciseCountPasses) {
  Lines(1, {"ab", "cd"});
  keys.wait_before_stroke_ns = 4 * kPassNs;
  keys.Press("ab");
  keys.Press("\r");  // the prompt: FUNKEY checks for a scan code once
  keys.Press("cd");
  keys.Press("z");  // the final wait
  TMLOOP = 1;
  ASSERT_TRUE(Run());
  EXPECT_EQ(keys.key_waits, 4) << "one wait per key typed in the exercises";
  EXPECT_EQ(TIME, 8.0) << "the second exercise's passes";
  EXPECT_EQ(keys.KeysLeft(), 0u);
}

TEST_F(SequenceTest, FourExercisesToAScreenThenAFreshOne) {
  const std::vector<std::string> lines = {"asdf jkl;", "Hello", "the quick brown fox", "a",
                                          "qwerty"};
  Lines(1, lines);
  for (int n = 0; n < 4; ++n) {
    keys.Press(EnglishKeys(lines[n], 0));
    keys.Press("\r");  // the prompt: any key but Esc goes on
  }
  keys.Press("qwert");  // exercise 5 up to its last character, then Esc
  keys.Press("\x1b");
  keys.clock_cs = 3600 * 100 * 9;
  keys.on_wait = [this] { keys.clock_cs += 45; };  // a key every 0.45 s
  ASSERT_TRUE(Run());
  const auto& s = keys.screens_at_read;
  // Waits: 9 + 1 + 5 + 1 + 19 + 1 + 1 + 1 (the prompt after the fourth), then 6 keys.
  ASSERT_EQ(s.size(), 9 + 1 + 5 + 1 + 19 + 1 + 1 + 1 + 6u);
  test::ExpectGolden("sequence_four_exercises.txt", s[37]);
  test::ExpectGolden("sequence_fifth_exercise.txt", s[38]);
  EXPECT_EQ(ISR, 6);
  EXPECT_EQ(CH, 27);
  EXPECT_EQ(SWOUT, 0);
  EXPECT_EQ(test::ScreenText(con()), BlankScreen());
}

TEST_F(SequenceTest, HebrewExerciseScreenAndColours) {
  // "שלום עולם!" in visual order: the line ends at column 44 and is typed from there.
  Lines(2, {Utf8ToCp862("!םלוע םולש")});
  EXECNM = "       טסכט לוגרית  "_cp;
  KeepScreenAtWaits();
  EXPECT_FALSE(Run());  // no keys: the screen of the first key wait
  test::ExpectGolden("sequence_hebrew_first_key.txt", at_wait);
  EXPECT_EQ(at_wait.At(3, 3).attr, Attr::Make(0, 4, false));  // title black on red
  EXPECT_EQ(at_wait.At(46, 4).attr, Attr::Make(0, 4, false));
  EXPECT_EQ(at_wait.At(48, 3).attr, Attr::Make(4, 0, false));   // headings red
  EXPECT_EQ(at_wait.At(47, 2).attr, Attr::Make(15, 0, false));  // grid white
  EXPECT_EQ(at_wait.At(44, 8).attr, Attr::Make(14, 0, false));  // sequence yellow
  EXPECT_EQ(at_wait.At(44, 9).attr, Attr::Make(4, 0, false));   // pointer red
  EXPECT_EQ(at_wait.At(44, 9).ch, 30);
  EXPECT_EQ(at_wait.At(2, 7).attr, Attr::Make(15, 0, false));  // box white
  EXPECT_EQ(at_wait.CursorCol(), 2);
  EXPECT_EQ(at_wait.CursorRow(), 5);
}

TEST_F(SequenceTest, LastExerciseEndsWithTheFinalWait) {
  Lines(1, {"ab", "cd", "ef"});
  keys.Press(
      "ab\r"
      "cd\r"
      "ef");
  keys.Type("\x1bz");  // the final wait takes one key, Esc included, and leaves the rest
  KeepScreenAtWaits();
  ASSERT_TRUE(Run());
  EXPECT_EQ(keys.KeysLeft(), 1u);
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(TrimRight(Cells(75, ResultRow(j), 3)), "2") << j;
  EXPECT_EQ(Cells(27, 22, 15), "3" + Cp862ToUtf8(":סמ לוגרת םויס"_cp));
  EXPECT_EQ(Cells(7, 23, 40), Cp862ToUtf8("(האיציל Esc) אבה ליגרתה תליחתל ENTER שקה"_cp));
  EXPECT_EQ(Attr::Blink(at_wait.At(27, 22).attr), true);
  EXPECT_EQ(Fg(27, 22), 4);
  EXPECT_EQ(Fg(7, 23), 14);
  EXPECT_EQ(test::ScreenText(con()), BlankScreen());
  EXPECT_EQ(SWOUT, 0);
  EXPECT_EQ(ISR, 4);
}

TEST_F(SequenceTest, ExtendedKeyIsTwoKeysAndAtTheFinalWaitLeavesItsScanCode) {
  Lines(1, {"q"});
  keys.PgDn();  // 0 is wrong, then Q is right for q
  keys.PgDn();  // the final wait reads the 0; Q is left for the drill prompt
  ASSERT_TRUE(Run());
  EXPECT_EQ(BAD, 1);
  EXPECT_EQ(keys.events.size(), 6u);
  EXPECT_EQ(keys.KeysLeft(), 1u);
  PGNM = 404;
  EXECCONT();
  EXPECT_EQ(PGNM, 405);
}

TEST_F(SequenceTest, WaysOutOfTheDrill) {
  struct Case {
    const char* name;
    bool latch_up;
    std::vector<std::string> strokes;
    int isr;    // ISR on return: past the lines drawn
    int waits;  // key waits
  } cases[] = {
      {"Esc at the first key", false, {"\x1b"}, 2, 1},
      {"Esc at the prompt", false, {"a", "b", "\x1b"}, 2, 3},
      {"Esc in the second exercise", false, {"a", "b", "\r", "\x1b"}, 3, 4},
      {"latch already up: the first exercise drawn, no key read", true, {}, 2, 0},
      {"Esc typed ahead of a key at the prompt: next exercise drawn, then left",
       false,
       {"a", "b", "\x1bx"},
       3,
       3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Restart();
    Lines(1, {"ab", "cd", "ef"});
    SWOUT = k.latch_up ? 1 : 0;
    for (const std::string& s : k.strokes) keys.Type(s);
    ASSERT_TRUE(Run());
    EXPECT_EQ(keys.KeysLeft(), 0u);
    EXPECT_EQ(keys.screens_at_read.size(), static_cast<std::size_t>(k.waits));
    EXPECT_EQ(ISR, k.isr);
    EXPECT_EQ(SWOUT, 0);
    EXPECT_EQ(test::ScreenText(con()), BlankScreen());
  }
  // Esc at the first key: no results were ever written, no tone sounded.
  Restart();
  Lines(1, {"ab"});
  keys.Press("\x1b");
  KeepScreenAtWaits();
  ASSERT_TRUE(Run());
  EXPECT_EQ(CH, 27);
  EXPECT_TRUE(keys.events.empty());
  EXPECT_EQ(Cells(48, 9, 31), Cells(48, 10, 31));  // the result row as blank as the next
}

TEST_F(SequenceTest, FortyTwoCharacterLineIsTypedWithoutItsLastCharacter) {
  std::string line = "abcdefghijklmnopqrstuvwxyz0123456789abcdeZ";
  ASSERT_EQ(line.size(), 42u);
  Lines(1, {line});
  keys.Press(line.substr(0, 41));
  keys.Press("x");
  KeepScreenAtWaits();
  ASSERT_TRUE(Run());
  EXPECT_EQ(keys.KeysLeft(), 0u);
  EXPECT_EQ(NUM, 41);
  EXPECT_EQ(BAD, 0);
  EXPECT_EQ(Cells(4, 8, 41), Cp862ToUtf8(std::string(41, char(178))));
  EXPECT_EQ(Cells(45, 8, 2), " ║");
  EXPECT_EQ(TrimRight(Cells(75, 9, 3)), "41");
  EXPECT_EQ(at_wait.At(45, 9).ch, 30);  // the pointer past the last character, inside the box
}

TEST_F(SequenceTest, EmptyPracticeLinesArePassedOver) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string keys;  // one stroke each
    int waits;
    std::vector<std::string> boxes;  // sequence rows 8, 12, ... at the last wait
    int isr;
  } cases[] = {
      {"in the middle", {"ab", "", "cd"}, "ab\rcdx", 6, {"ab", "cd"}, 4},
      {"at the end: the exercise before has the final wait", {"ab", ""}, "abx", 3, {"ab"}, 3},
      {"at the start", {"", "", "cd"}, "cdx", 3, {"cd"}, 4},
      {"all empty: nothing to type, no key read", {""}, "", 0, {}, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Restart();
    Lines(1, k.lines);
    keys.Press(k.keys);
    KeepScreenAtWaits();
    ASSERT_TRUE(Run());
    EXPECT_EQ(keys.KeysLeft(), 0u);
    EXPECT_EQ(keys.screens_at_read.size(), static_cast<std::size_t>(k.waits));
    EXPECT_EQ(ISR, k.isr);
    EXPECT_EQ(test::ScreenText(con()), BlankScreen());
    for (std::size_t b = 0; b < k.boxes.size(); ++b) {
      int row = 8 + 4 * static_cast<int>(b);
      EXPECT_EQ(TrimRight(Cells(75, row + 1, 3)), std::to_string(k.boxes[b].size()));
      EXPECT_EQ(Cells(2, row - 1, 1), "╔");
    }
    if (!k.boxes.empty()) {
      EXPECT_EQ(Cells(2, 7 + 4 * static_cast<int>(k.boxes.size()), 1), " ");
    }
  }
}

}  // namespace
}  // namespace dk
