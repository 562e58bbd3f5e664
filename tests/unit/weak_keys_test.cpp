// The weak-key drill: the keys in play, the sequences built from them (from words
// and from random runs, in both courses), the shipped word lists, the title, and
// the drill itself on the sequence drill's screen with its results recorded.
#include "drills/weak_keys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp862.hpp"
#include "drills/sequence.hpp"
#include "keystats/keystats.hpp"
#include "machine/key_legends.hpp"
#include "machine/results.hpp"
#include "support/course_fixture.hpp"
#include "varbl.hpp"

namespace dk {
namespace {

using test::CellsText;

// Key numbers of the home row and a few others (legend indexes).
constexpr uint8_t kA = 21, kS = 22, kD = 23, kF = 24, kG = 25, kJ = 27, kQ = 11, kU = 17, kI = 18;
constexpr uint8_t kDigit5 = 5, kSlash = 40;

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> runs;
  std::stringstream in(s);
  for (std::string run; std::getline(in, run, ' ');) runs.push_back(run);
  return runs;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The shipped list of the course, as the drill reads it.
std::vector<std::string> ShippedWords(bool english) {
  return ParseWordList(ReadFile(std::string(DK_SOURCE_DIR) + "/data/words/words." +
                                (english ? "eng" : "heb") + ".txt"),
                       english);
}

// Checks one sequence of keys `in_play` against every rule a sequence keeps;
// `words` non-empty: every run must be one of them.
void ExpectSequenceKeepsTheRules(const std::string& seq, const std::vector<WeakKey>& in_play,
                                 bool english, const std::set<std::string>& words) {
  SCOPED_TRACE(Cp862ToUtf8(seq));
  ASSERT_GE(seq.size(), 21u);
  ASSERT_LE(seq.size(), 40u);
  std::string allowed;
  for (const WeakKey& k : in_play) allowed += static_cast<char>(SequenceChar(k.key, english));
  const char weakest = allowed[0];
  for (const std::string& run : Split(seq)) {
    ASSERT_FALSE(run.empty()) << "two blanks in a row, or one at an end";
    EXPECT_NE(run.find(weakest), std::string::npos) << "a run without the weakest key";
    EXPECT_NE(run.find_first_not_of(run[0]), std::string::npos) << "one key repeated";
    if (words.empty()) {
      EXPECT_EQ(run.find_first_not_of(allowed), std::string::npos) << "a key not in play";
      for (std::size_t i = 1; i < run.size(); ++i) EXPECT_NE(run[i], run[i - 1]);
    } else {
      EXPECT_TRUE(words.count(run)) << "not a word of the list";
    }
  }
}

// One right keystroke of key `key` after `ms` milliseconds (or a wrong one).
KeyStroke Stroke(uint8_t key, bool english, int ms, bool right = true) {
  const uint8_t c = KeyLegend(english, key);
  return {key,
          c,
          right ? key : kNoKey,
          right ? c : static_cast<uint8_t>('#'),
          right,
          static_cast<uint16_t>(ms)};
}

TEST(WeakKeys, TheKeysComeFromTheKeyModel) {
  // Hebrew keystrokes: ש (A) slow, ג (D) often wrong, the rest of the home row
  // fast and right; one key typed too few times to count.
  keystats::KeyModel model(100);
  std::vector<KeyStroke> keys;
  for (int i = 0; i < 30; ++i) {
    keys.push_back(Stroke(kA, false, 1500));
    keys.push_back(Stroke(kD, false, 300, i % 5 != 0));
    for (uint8_t k = 24; k <= 30; ++k) keys.push_back(Stroke(k, false, 300));
    if (i < 10) keys.push_back(Stroke(kQ, false, 1900));
  }
  model.Add(false, keys);
  const std::vector<WeakKey> weak = WeakKeysOf(model, false);
  ASSERT_EQ(weak.size(), 2u);
  std::set<uint8_t> named = {weak[0].key, weak[1].key};
  EXPECT_EQ(named, (std::set<uint8_t>{kA, kD}));
  // The sequences of those keys hold the weakest in every run.
  const std::vector<WeakKey> in_play = KeysInPlay(weak, false);
  const std::vector<std::string> words = ShippedWords(false);
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    WeakKeyRandom random(seed);
    ExpectSequenceKeepsTheRules(BuildWeakSequence(in_play, words, false, random), in_play, false,
                                std::set<std::string>(words.begin(), words.end()));
  }
  // No key typed 20 times: nothing to practise. Every key strong: the nearest
  // to weak stand in, the slowest first.
  keystats::KeyModel few(100);
  few.Add(false, std::vector<KeyStroke>(19, Stroke(kA, false, 1500)));
  EXPECT_TRUE(WeakKeysOf(few, false).empty());
  keystats::KeyModel strong(100);
  for (int i = 0; i < 30; ++i) {
    strong.Add(true, Stroke(kA, true, 500));
    strong.Add(true, Stroke(kS, true, 300));
  }
  const std::vector<WeakKey> nearest = KeysInPlay(WeakKeysOf(strong, true), true);
  ASSERT_GE(nearest.size(), 2u);
  EXPECT_EQ(nearest[0].key, kA);
  EXPECT_EQ(nearest[1].key, kS);
}

TEST(WeakKeys, KeysInPlayAreTheWeakestWithHomeRowLettersAddedUpToFour) {
  struct Case {
    const char* name;
    std::vector<WeakKey> weak;
    bool english;
    std::vector<uint8_t> keys;  // expected, in order
    std::vector<double> weights;
  } cases[] = {
      {"two weak keys: F and J join, each half the lighter",
       {{kQ, 2}, {kU, 4}},
       true,
       {kU, kQ, kF, kJ},
       {4, 2, 1, 1}},
      {"a weak home-row key is not added twice",
       {{kF, 3}},
       false,
       {kF, kJ, kD, 28},
       {3, 1.5, 1.5, 1.5}},
      {"the space bar, keys outside the model and weightless keys drop out",
       {{kSpaceKey, 9}, {kNoKey, 8}, {kG, 0}, {kA, 1}, {kA, 5}},
       true,
       {kA, kF, kJ, kD},
       {5, 2.5, 2.5, 2.5}},
      {"no weak key at all: four home-row letters", {}, false, {kF, kJ, kD, 28}, {1, 1, 1, 1}},
      {"ties go to the lower key number",
       {{kS, 1}, {kA, 1}, {kD, 1}, {kG, 1}},
       true,
       {kA, kS, kD, kG},
       {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<WeakKey> got = KeysInPlay(c.weak, c.english);
    std::vector<uint8_t> keys;
    std::vector<double> weights;
    for (const WeakKey& k : got) keys.push_back(k.key), weights.push_back(k.weight);
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(weights, c.weights);
  }
  // More weak keys than the drill takes: the eight weakest.
  std::vector<WeakKey> many;
  for (uint8_t k = 11; k <= 20; ++k) many.push_back({k, static_cast<double>(k)});
  std::vector<WeakKey> got = KeysInPlay(many, false);
  ASSERT_EQ(got.size(), kMaxKeysInPlay);
  EXPECT_EQ(got.front().key, 20);
  EXPECT_EQ(got.back().key, 13);
}

TEST(WeakKeys, EveryRunHoldsTheWeakestKeyAndOnlyKeysInPlayWhenRandom) {
  struct Case {
    const char* name;
    bool english;
    std::vector<WeakKey> weak;
    bool with_words;
  } cases[] = {
      {"Hebrew words", false, {{kA, 3}, {kD, 2}, {kG, 1}, {kU, 1}}, true},
      {"English words", true, {{kD, 3}, {kQ, 2}}, true},
      {"Hebrew random runs (no word list)", false, {{kA, 3}, {kD, 2}}, false},
      {"English random runs, a digit and a sign among the keys",
       true,
       {{kDigit5, 5}, {kSlash, 2}, {kQ, 1}},
       false},
      // No word holds a digit: random runs even with the list.
      {"the weakest key a digit, with the Hebrew list", false, {{kDigit5, 5}, {kA, 1}}, true},
      {"one weak key: filled with home-row letters", true, {{kU, 1}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<WeakKey> in_play = KeysInPlay(c.weak, c.english);
    const std::vector<std::string> words =
        c.with_words ? ShippedWords(c.english) : std::vector<std::string>{};
    // Words are used exactly when enough of them hold the weakest key.
    const char weakest = static_cast<char>(SequenceChar(in_play[0].key, c.english));
    const bool by_words = std::count_if(words.begin(), words.end(), [&](const std::string& w) {
                            return w.find(weakest) != std::string::npos;
                          }) >= static_cast<long>(kMinWords);
    std::set<std::string> word_set;
    if (by_words) word_set.insert(words.begin(), words.end());
    for (uint64_t seed = 1; seed <= 200; ++seed) {
      WeakKeyRandom random(seed);
      ExpectSequenceKeepsTheRules(BuildWeakSequence(in_play, words, c.english, random), in_play,
                                  c.english, word_set);
      if (HasFailure()) return;
    }
  }
}

TEST(WeakKeys, AFixedSeedGivesAFixedSequence) {
  const std::vector<WeakKey> in_play = KeysInPlay(std::vector<WeakKey>{{kA, 3}, {kD, 2}}, true);
  const std::vector<std::string> words = ShippedWords(true);
  WeakKeyRandom a(42), b(42), c(43);
  const std::string first = BuildWeakSequence(in_play, words, true, a);
  EXPECT_EQ(first, BuildWeakSequence(in_play, words, true, b));
  EXPECT_NE(first, BuildWeakSequence(in_play, words, true, c));
  // The same numbers on every platform: the generator is the program's own.
  WeakKeyRandom r(42);
  EXPECT_EQ(r.Next(), 0xBDD73226u);
  WeakKeyRandom runs(7);
  EXPECT_EQ(BuildWeakSequence(in_play, {}, true, runs), "dfa dad ajfj jafajd daj adjaja");
}

TEST(WeakKeys, WordsAndKeysComeByHowWeakTheirKeysAre) {
  // Fifty words hold the weakest key alone, fifty hold the second weakest too; the
  // second kind is drawn about twice as often (weight 1 + 1 against 1).
  const std::vector<WeakKey> in_play = {{kA, 1}, {kD, 1}, {kF, 0.5}, {kJ, 0.5}};
  std::vector<std::string> words;
  for (char c : std::string("bcehiklmno"))
    for (char e : std::string("prstu")) {
      words.push_back(std::string("ax") + c + e);
      words.push_back(std::string("ad") + c + e);
    }
  std::map<bool, int> drawn;  // holds d
  WeakKeyRandom random(5);
  for (int i = 0; i < 300; ++i)
    for (const std::string& run : Split(BuildWeakSequence(in_play, words, true, random)))
      ++drawn[run.find('d') != std::string::npos];
  EXPECT_GT(drawn[true], drawn[false] * 3 / 2);
  // Random runs: the key of weight 4 comes up more often than the one of weight 1.
  const std::vector<WeakKey> keys = {{kA, 8}, {kD, 4}, {kF, 1}, {kJ, 1}};
  std::map<char, int> count;
  for (int i = 0; i < 300; ++i)
    for (char c : BuildWeakSequence(keys, {}, true, random)) ++count[c];
  EXPECT_GT(count['d'], count['f'] * 2);
}

TEST(WeakKeys, WordListsKeepOnlyWordsTheCourseCanType) {
  const std::string hebrew =
      "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d\r\n"  // שלום, CR LF
      "\xd7\x92'\xd7\x95\xd7\x9f\n"           // ג'ון: an apostrophe
      "\xd7\xa9\xd6\xb8\xd7\x9c\n"            // a point inside
      "abc\n"
      "\xd7\x90\xd7\x90\n"  // אא: one letter
      "\xd7\x90\n";         // one letter long
  EXPECT_EQ(ParseWordList(hebrew, false), std::vector<std::string>{"\x99\x8C\x85\x8D"});
  EXPECT_EQ(ParseWordList("The\nit's\nabcdefghijk\nabcdefghij\nx1\n\nzz\nok", true),
            (std::vector<std::string>{"the", "abcdefghij", "ok"}));
}

TEST(WeakKeys, TheShippedListsAreLargeAndHoldNoBlockedWord) {
  std::set<std::string> blocked;
  std::stringstream list(ReadFile(std::string(DK_SOURCE_DIR) + "/data/words/blocklist.txt"));
  for (std::string line; std::getline(list, line);) {
    std::stringstream words(line.substr(0, line.find('#')));
    for (std::string w; words >> w;) blocked.insert(w);
  }
  ASSERT_GT(blocked.size(), 100u);
  for (bool english : {false, true}) {
    SCOPED_TRACE(english ? "English" : "Hebrew");
    const std::vector<std::string> words = ShippedWords(english);
    EXPECT_GT(words.size(), 8000u);
    for (const std::string& w : words)
      EXPECT_FALSE(blocked.count(english ? w : Cp862ToUtf8(w))) << Cp862ToUtf8(w);
    // Words stand in for random runs for every letter but a rare few.
    int letters_with_words = 0;
    for (uint8_t key = 11; key <= 40; ++key) {
      const char c = static_cast<char>(SequenceChar(key, english));
      const auto n = std::count_if(words.begin(), words.end(), [&](const std::string& w) {
        return w.find(c) != std::string::npos;
      });
      letters_with_words += n >= static_cast<long>(kMinWords);
    }
    EXPECT_GE(letters_with_words, english ? 26 : 27);
  }
}

TEST(WeakKeys, TheTitleNamesTheKeysInPlayAgainstItsText) {
  // ש ג כ ן: in Hebrew the weakest stands next to the text, on its right.
  const std::vector<WeakKey> hebrew = {{kA, 4}, {kD, 3}, {kF, 2}, {kI, 1}};
  EXPECT_EQ(Cp862ToUtf8(WeakKeysTitle(hebrew, false) + std::string(kWeakKeysTitleText)),
            std::string(22, ' ') + "ן כ ג ש  :םישלח םישקמ");
  EXPECT_EQ(Cp862ToUtf8(WeakKeysTitle(hebrew, true) + std::string(kWeakKeysTitleText)),
            std::string(22, ' ') + "A D F I  :םישלח םישקמ");
  std::vector<WeakKey> eight;
  for (uint8_t k = 11; k < 19; ++k) eight.push_back({k, 1});
  EXPECT_LE(WeakKeysTitle(eight, true).size(), 34u);  // EXECNM's room
  EXPECT_EQ(WeakKeysTitle(eight, true).size() + kWeakKeysTitleText.size(), 43u);
}

class KeptResults : public ResultStore {
 public:
  void Record(const Result& r) override { results.push_back(r); }
  std::vector<Result> results;
};

class WeakKeyDrillTest : public test::CourseTest {};

TEST_F(WeakKeyDrillTest, RunsOnTheSequenceScreenAndRecordsItsResults) {
  for (bool english : {false, true}) {
    SCOPED_TRACE(english ? "English" : "Hebrew");
    Restart();
    KeptResults store;
    InstallResultStore(&store, "test");
    const std::vector<WeakKey> in_play =
        KeysInPlay(std::vector<WeakKey>{{kA, 4}, {kD, 3}, {kF, 2}, {kI, 1}}, english);
    const std::vector<std::string> words = ShippedWords(english);
    std::vector<std::string> shown;  // reading order
    std::string title;
    int exercises = 0;
    // Types every character right, starts a second exercise, then leaves with Esc.
    keys.on_wait = [&] {
      if (keys.KeysLeft() > 0) return;
      if (XX > 0 && XX == NUM && BAD == 0) {
        title = CellsText(con(), 3, 3, 43);
        const int from = english ? 4 : 45 - NUM;
        EXPECT_EQ(CellsText(con(), from, LINE + 1, NUM), Cp862ToUtf8(EXECSTR.View()));
        shown.push_back(ScreenOrder(std::string(EXECSTR.View()), english));
      }
      if (XX > 0) {
        keys.Type(
            std::string(1, static_cast<char>(english ? EXECSTR.At(PTR - 3) : EXECSTR.At(XX))));
      } else {
        keys.Type(++exercises < 2 ? "\r" : "\x1b");
      }
    };
    try {
      RunWeakKeyDrill(in_play, english, words, 11);
    } catch (const test::KeysExhausted&) {
      FAIL() << "the drill waited for keys after Esc";
    }
    InstallResultStore(nullptr, {});
    EXPECT_EQ(title,
              Cp862ToUtf8(WeakKeysTitle(in_play, english) + std::string(kWeakKeysTitleText)));
    ASSERT_EQ(shown.size(), 2u);
    for (const std::string& s : shown)
      ExpectSequenceKeepsTheRules(s, in_play, english,
                                  std::set<std::string>(words.begin(), words.end()));
    ASSERT_EQ(store.results.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      const Result& r = store.results[i];
      EXPECT_EQ(r.drill, Result::Drill::kWeakKeys);
      EXPECT_EQ(r.english, english);
      EXPECT_EQ(r.level, 0);
      EXPECT_EQ(r.number, static_cast<int>(i) + 1);
      EXPECT_EQ(r.keys, static_cast<int>(shown[i].size()));
      EXPECT_EQ(r.errors, 0);
      // Its keys, for the key model: one right key a character, on the keys of
      // the keyboard, the weakest among them.
      ASSERT_EQ(r.keystrokes.size(), shown[i].size());
      int weakest = 0;
      for (const KeyStroke& k : r.keystrokes) {
        EXPECT_TRUE(k.right);
        EXPECT_NE(k.expected_key, kNoKey);
        weakest += k.expected_key == in_play[0].key;
      }
      EXPECT_GE(weakest, static_cast<int>(Split(shown[i]).size()));
    }
    // The sequence drill of the chapters has its own sequences and title back.
    EXPECT_FALSE(SequencesSupplied());
    EXECNM = std::string(20, 'T');
    PRC3KOT();
    EXPECT_EQ(CellsText(con(), 23, 3, 23), "  :תויתואה םע ףצר לוגרת");
  }
}

}  // namespace
}  // namespace dk
