// The keys the drills judge, as their results carry them: a scripted run of each
// drill kind leaves exactly the keys typed, right or wrong as the screen judged
// them (a key typed ahead, a character given up after four misses, an extended
// key's two bytes), with the time since the key before on the platform's
// monotonic clock; the result is handed over before its row is drawn, and the
// keys reach the database with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp862.hpp"
#include "course/helpers.hpp"
#include "drills/keylocation.hpp"
#include "drills/keylog.hpp"
#include "drills/sequence.hpp"
#include "lessons/frame.hpp"
#include "machine/keystrokes.hpp"
#include "machine/pc_keys.hpp"
#include "machine/results.hpp"
#include "progress/recorded_keys.hpp"
#include "progress/store.hpp"
#include "support/course_fixture.hpp"
#include "varbl.hpp"

namespace dk {
namespace {

using test::ToneEvent;

constexpr int64_t kStrokeMs = 250;  // the wait before each key at a counted key wait
constexpr int kToneMs = 400;        // the error tone: two tones of 200 ms

KeyStroke Key(int expected_key, uint8_t expected_char, int typed_key, uint8_t typed_char,
              bool right, int ms) {
  return KeyStroke{static_cast<uint8_t>(expected_key),
                   expected_char,
                   static_cast<uint8_t>(typed_key),
                   typed_char,
                   right,
                   static_cast<uint16_t>(ms)};
}

std::string Describe(const std::vector<KeyStroke>& keys) {
  std::string s;
  for (const KeyStroke& k : keys)
    s += "{" + std::to_string(k.expected_key) + "," + std::to_string(k.expected_char) + "," +
         std::to_string(k.typed_key) + "," + std::to_string(k.typed_char) + "," +
         (k.right ? "right" : "wrong") + "," + std::to_string(k.ms) + "}\n";
  return s;
}

// Keeps every result, with what the screen and the tone had done when it came.
class Capture : public ResultStore {
 public:
  struct Seen {
    Result result;
    std::size_t tone_events = 0;
    std::string result_row;  // the screen's results cells of the exercise, as they stood
  };
  explicit Capture(test::ScriptPlatform& keys) : keys_(keys) {}
  void Record(const Result& r) override {
    const bool series = r.drill == Result::Drill::kKeyLocation;
    seen.push_back({r, keys_.events.size(),
                    series ? test::CellsText(CON(), 59, 6 + J, 14)
                           : test::CellsText(CON(), 48, LINE + 2, 31)});
    if (forward != nullptr) forward->Record(r);
  }
  std::vector<Seen> seen;
  ResultStore* forward = nullptr;

 private:
  test::ScriptPlatform& keys_;
};

class KeyLogTest : public test::CourseTest {
 protected:
  void SetUp() override {
    CourseTest::SetUp();
    InstallResultStore(&capture, "terminal");
    keys.wait_before_stroke_ns = kStrokeMs * 1'000'000;
    EXECNM = std::string(20, 'T');
  }
  void TearDown() override {
    InstallResultStore(nullptr, {});
    CourseTest::TearDown();
  }
  Capture capture{keys};
};

// English text practice: a key typed ahead (it waits out the tone of the one
// before), a character given up after four wrong keys, the space bar, a key in
// upper case; the keys and their times are the ones typed, and the wrong ones
// are the errors the screen counts.
TEST_F(KeyLogTest, EnglishSequenceKeepsEveryJudgedKey) {
  ENGHEB = 1;
  EXECNUM = 3;
  VE[1] = "aB c";
  IRN = 1;
  ISR = 1;
  keys.Type("#a");     // '#' wrong for a, then 'a' typed ahead: judged after the tone
  keys.Press("####");  // B given up
  keys.Press(" C");
  keys.Press("x");  // the final wait
  EXECPROC3();
  ASSERT_EQ(capture.seen.size(), 1u);
  const Result& r = capture.seen[0].result;
  EXPECT_EQ(r.keys, 4);
  EXPECT_EQ(r.errors, 5);
  const uint8_t A = 21, B = 35, C = 33;  // the keys of the letters
  std::vector<KeyStroke> expected = {
      Key(A, 'A', kNoKey, '#', false, kStrokeMs),
      Key(A, 'A', A, 'A', true, kToneMs),  // typed ahead: its wait was the tone
      Key(B, 'B', kNoKey, '#', false, kStrokeMs),
      Key(B, 'B', kNoKey, '#', false, kToneMs + kStrokeMs),
      Key(B, 'B', kNoKey, '#', false, kToneMs + kStrokeMs),
      Key(B, 'B', kNoKey, '#', false, kToneMs + kStrokeMs),  // the fourth: B given up
      Key(kSpaceKey, ' ', kSpaceKey, ' ', true, kToneMs + kStrokeMs),
      Key(C, 'C', C, 'C', true, kStrokeMs),
  };
  EXPECT_EQ(r.keystrokes, expected) << Describe(r.keystrokes);
  int wrong = 0;
  for (const KeyStroke& k : r.keystrokes) wrong += k.right ? 0 : 1;
  EXPECT_EQ(wrong, BAD);
  // Handed over before the row was drawn: no figure in its cells yet.
  EXPECT_EQ(capture.seen[0].result_row.find_first_of("0123456789%"), std::string::npos)
      << capture.seen[0].result_row;
}

// Hebrew text practice, typed from the right end: keys typed in the Latin layout
// and one in the Hebrew layout, a wrong key, an extended key (its 0 and its scan
// code are two wrong keys); the characters are those compared (the Hebrew of the
// typed key).
TEST_F(KeyLogTest, HebrewSequenceKeepsTheCharactersItCompared) {
  ENGHEB = 2;
  EXECNUM = 3;
  VH[1] = "םולש"_cp;  // shalom, in visual order
  IRN = 1;
  ISR = 1;
  const uint8_t shin = "ש"_cp[0], lamed = "ל"_cp[0], het = "ח"_cp[0], vav = "ו"_cp[0],
                mem = "ם"_cp[0], slash = '/';
  keys.Press("aj");                                    // shin right, J (het) wrong for lamed
  keys.Press("k");                                     // lamed
  keys.Press(std::string(1, static_cast<char>(vav)));  // vav typed in the Hebrew layout
  keys.Extended(scan::kPgDn);  // 0, then 81 ('Q', the key of '/'): both wrong
  keys.Press("o");             // final mem
  keys.Press("x");
  EXECPROC3();
  ASSERT_EQ(capture.seen.size(), 1u);
  const Result& r = capture.seen[0].result;
  EXPECT_EQ(r.errors, 3);
  EXPECT_EQ(r.english, false);
  std::vector<KeyStroke> expected = {
      Key(21, shin, 21, shin, true, kStrokeMs),
      Key(28, lamed, 27, het, false, kStrokeMs),
      Key(28, lamed, 28, lamed, true, kToneMs + kStrokeMs),
      Key(17, vav, 17, vav, true, kStrokeMs),
      Key(19, mem, kNoKey, 0, false, kStrokeMs),
      Key(19, mem, 11, slash, false, kToneMs),  // the scan code came with the 0
      Key(19, mem, 19, mem, true, kToneMs + kStrokeMs),
  };
  EXPECT_EQ(r.keystrokes, expected) << Describe(r.keystrokes);
}

// A random sequence (kind 2) typed with every fourth key wrong: the keys follow
// the characters on the screen, and an exercise left with Esc gives no result
// and leaves its keys to no other.
TEST_F(KeyLogTest, RandomSequenceAndAnExerciseLeftWithEsc) {
  ENGHEB = 1;
  EXECNUM = 2;
  RNDNUM = 44;
  IRN = 2;
  int typed = 0;
  std::string shown;
  std::vector<bool> judged;
  keys.on_wait = [&] {
    if (CON().CursorCol() == 2 && CON().CursorRow() == 5) {
      if (capture.seen.size() == 1 && XX == NUM - 2) {
        keys.Type("\x1b");  // the second exercise left after two keys
        return;
      }
      const uint8_t c = CON().At(PTR, LINE + 1).ch;
      const bool right = ++typed % 4 != 0;
      keys.Type(std::string(1, right ? static_cast<char>(c) : '!'));
      if (capture.seen.empty()) {
        if (right) shown += static_cast<char>(c);
        judged.push_back(right);
      }
    } else {
      keys.Type("\r");
    }
  };
  EXECPROC3();
  ASSERT_EQ(capture.seen.size(), 1u);
  const Result& r = capture.seen[0].result;
  ASSERT_EQ(r.keystrokes.size(), judged.size());
  std::string right_chars;
  for (std::size_t n = 0; n < judged.size(); ++n) {
    const KeyStroke& k = r.keystrokes[n];
    EXPECT_EQ(k.right, judged[n]) << n;
    EXPECT_EQ(k.expected_key, KeyOfChar(k.expected_char, false)) << n;
    EXPECT_NE(k.expected_key, kNoKey) << n;
    if (k.right) {
      EXPECT_EQ(k.typed_key, k.expected_key);
      right_chars += static_cast<char>(k.typed_char);
    } else {
      EXPECT_EQ(k.typed_char, '!');
      EXPECT_EQ(k.typed_key, kNoKey);
    }
  }
  EXPECT_EQ(right_chars, shown);
  EXPECT_EQ(static_cast<int>(right_chars.size()), r.keys);
}

// The key-location drill, level 1 (right hand, home row, the space bar among the
// targets): one key per trial against the target on the screen, Enter refused and
// not counted, two keys typed at once (the trial judges the second); the series'
// result comes at its twentieth key, before the signal and before its row is drawn.
TEST_F(KeyLogTest, KeyLocationSeriesKeepsOneKeyPerTrial) {
  ENGHEB = 2;  // the Hebrew course judges by the English legends all the same
  EXECNUM = 1;
  SIDE = "R";
  EXECLINE = 3;
  RNDNUM = 6;
  EXECNM = "drill";
  NEWTXPAGE();
  NORCLR();
  std::vector<KeyStroke> expected;
  int calls = 0;
  int since = 0;  // ms since the last judged key, as the script makes them
  bool enter_typed = false, ahead = false;
  auto lower = [](uint8_t c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
  keys.on_wait = [&] {
    const int elapsed = 300 + ++calls;  // the learner's time before this key
    keys.monotonic_ms += elapsed;
    since += elapsed;
    if (!(CON().CursorCol() == 58 && CON().CursorRow() == 21)) {
      keys.Type("\x1b");  // the prompt after the series
      return;
    }
    const bool space = LINE == 5;
    const int target = space ? kSpaceKey : (LINE - 1) * 10 + MAKAS;
    const uint8_t legend = space ? ' ' : LTRVEC[target].At(1);
    if (I == 8 && !enter_typed) {
      keys.Type("\r");  // refused, with its tone: the same target waits for the next key
      enter_typed = true;
      since += kToneMs;
      return;
    }
    if (I == 5) {
      // '1' and the space bar typed together: the trial's key wait reads both
      // and judges the second (as it takes an extended key's scan code).
      keys.Type("1 ");
      expected.push_back(Key(target, legend, kSpaceKey, ' ', true, since));
      ahead = true;
      since = 0;
      return;
    }
    if (I % 3 == 0) {
      keys.Type("1");
      expected.push_back(Key(target, legend, 1, '1', false, since));
      since = kToneMs;
      return;
    }
    keys.Type(std::string(1, lower(legend)));
    expected.push_back(Key(target, legend, target, legend, true, since));
    since = 0;
  };
  EXECPROC();
  ASSERT_TRUE(ahead);
  ASSERT_EQ(capture.seen.size(), 1u);
  const Capture::Seen& seen = capture.seen[0];
  const Result& r = seen.result;
  ASSERT_EQ(r.keystrokes.size(), 20u);
  ASSERT_EQ(expected.size(), 20u);
  EXPECT_EQ(r.keystrokes, expected) << Describe(r.keystrokes);
  int wrong = 0;
  for (const KeyStroke& k : r.keystrokes) wrong += k.right ? 0 : 1;
  EXPECT_EQ(wrong, r.errors);
  // Handed over before the signal's first tone and before the row was drawn.
  EXPECT_EQ(seen.result_row.find_first_of("0123456789%"), std::string::npos) << seen.result_row;
  for (std::size_t e = 0; e < seen.tone_events; ++e)
    EXPECT_NE(keys.events[e], (ToneEvent{ToneEvent::kSound, 800})) << e;
  EXPECT_GT(keys.events.size(), seen.tone_events);
}

// Through the SQLite store: the keys a drill handed over are those read back.
TEST_F(KeyLogTest, TheKeysReachTheDatabaseWithTheirResult) {
  progress::SqliteResultStore store((dir / "progress.sqlite").string());
  capture.forward = &store;
  ENGHEB = 1;
  EXECNUM = 3;
  VE[1] = "ab";
  VE[2] = "cd";
  IRN = 2;
  ISR = 1;
  keys.Press("a#b\rc####");
  keys.Press("x");
  EXECPROC3();
  ASSERT_EQ(store.Failure(), "");
  ASSERT_EQ(capture.seen.size(), 2u);
  std::vector<progress::RecordedKeys> read;
  std::string error;
  ASSERT_TRUE(progress::LoadRecordedKeys((dir / "progress.sqlite").string(), read, error)) << error;
  ASSERT_EQ(read.size(), 2u);
  for (int n = 0; n < 2; ++n) {
    EXPECT_EQ(read[n].keys, capture.seen[n].result.keystrokes) << n;
    EXPECT_EQ(read[n].drill, "text practice");
    EXPECT_EQ(read[n].language, "English");
    EXPECT_EQ(read[n].front_end, "terminal");
  }
  EXPECT_EQ(read[0].keys.size(), 3u);
  EXPECT_EQ(read[1].keys.size(), 5u);  // c, and four wrong keys that give d up
}

}  // namespace
}  // namespace dk
