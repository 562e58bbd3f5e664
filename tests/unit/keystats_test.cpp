// The key model from small tables of keystrokes: the counts, the smoothed error
// rate and speed (recent keys weigh most, long gaps left out), the characters
// typed instead, the weak set and its order, the limit of enough data.
#include "keystats/keystats.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/cp862.hpp"

namespace dk::keystats {
namespace {

constexpr uint8_t kShin = 0x99;   // ש, key 21 in the Hebrew course
constexpr uint8_t kDalet = 0x83;  // ד, key 22
constexpr uint8_t kGimel = 0x82;  // ג, key 23
constexpr uint8_t kKaf = 0x8B;    // כ, key 24

KeyStroke Right(uint8_t key, uint8_t c, uint16_t ms) { return {key, c, key, c, true, ms}; }
KeyStroke Wrong(uint8_t key, uint8_t c, uint8_t typed_key, uint8_t typed, uint16_t ms) {
  return {key, c, typed_key, typed, false, ms};
}
// `n` right keystrokes of one key, `ms` each.
std::vector<KeyStroke> Rights(int n, uint8_t key, uint8_t c, uint16_t ms) {
  return std::vector<KeyStroke>(static_cast<std::size_t>(n), Right(key, c, ms));
}

const KeyFigure* Find(const std::vector<KeyFigure>& figures, uint8_t key) {
  for (const KeyFigure& f : figures)
    if (f.key == key) return &f;
  return nullptr;
}

TEST(KeyModelTest, CountsSpeedAndStrongKeys) {
  KeyModel m;
  std::vector<KeyStroke> keys = Rights(20, 21, kShin, 500);  // 120 keys a minute
  keys.push_back(Wrong(21, kShin, 22, kDalet, 300));
  m.Add(false, keys);
  ASSERT_TRUE(m.HasKeys(false));
  EXPECT_FALSE(m.HasKeys(true));
  std::vector<KeyFigure> f = m.Figures(false);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].key, 21);
  EXPECT_EQ(f[0].character, kShin);
  EXPECT_EQ(KeyName(f[0]), "ש");
  EXPECT_EQ(f[0].typed, 21);
  EXPECT_EQ(f[0].errors, 1);
  EXPECT_EQ(f[0].timed, 20);  // the wrong key's time is not a speed
  EXPECT_DOUBLE_EQ(f[0].keys_per_minute, 120);
  EXPECT_EQ(f[0].typed_instead, std::vector<uint8_t>{kDalet});
  EXPECT_TRUE(f[0].enough_data);
  // The newest keystroke weighs kAlpha of the whole mean (about 1 / 9.1 here).
  EXPECT_NEAR(f[0].error_rate, 0.1 / (1 - std::pow(0.9, 21)), 1e-12);
  EXPECT_TRUE(f[0].weak);
}

TEST(KeyModelTest, RecentPracticeWeighsMost) {
  // The same 19 right and 1 wrong keystrokes: an error at the end makes the key
  // weak, one at the start has faded out.
  struct Case {
    bool error_last;
    double rate;
    bool weak;
  } cases[] = {{true, 0.11384032599155282, true}, {false, 0.015378139990614258, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error_last);
    KeyModel m;
    std::vector<KeyStroke> keys = Rights(19, 21, kShin, 400);
    auto wrong = Wrong(21, kShin, 22, kDalet, 400);
    keys.insert(c.error_last ? keys.end() : keys.begin(), wrong);
    m.Add(false, keys);
    std::vector<KeyFigure> f = m.Figures(false);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_NEAR(f[0].error_rate, c.rate, 1e-12);
    EXPECT_EQ(f[0].weak, c.weak);
    EXPECT_EQ(f[0].weak, f[0].weakness > 0);
  }
  // Speed the same way: ten keys at 1 s, then ten at 0.5 s: 95.3 keys a minute
  // (the plain mean would say 80), across two exercises.
  KeyModel m;
  m.Add(true, Rights(10, 21, 'a', 1000));
  m.Add(true, Rights(10, 21, 'a', 500));
  std::vector<KeyFigure> f = m.Figures(true);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].character, 'A');  // the English legend
  EXPECT_NEAR(f[0].keys_per_minute, 95.34907755694263, 1e-9);
  EXPECT_TRUE(f[0].weak);
  EXPECT_NEAR(f[0].weakness, 100 / 95.34907755694263 - 1, 1e-9);
}

TEST(KeyModelTest, LongGapsAreLeftOutOfTheSpeed) {
  KeyModel m;
  std::vector<KeyStroke> keys = Rights(20, 21, 'a', 400);  // 150 keys a minute
  keys.insert(keys.begin() + 5, Right(21, 'a', 2001));
  keys.push_back(Right(21, 'a', 65535));
  keys.push_back(Right(21, 'a', 2000));  // 2 s is still a key's time
  m.Add(true, keys);
  std::vector<KeyFigure> f = m.Figures(true);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].typed, 23);
  EXPECT_EQ(f[0].timed, 21);
  const double mean_ms =
      (0.1 * 2000 + 0.9 * 400 * (1 - std::pow(0.9, 20))) / (1 - std::pow(0.9, 21));
  EXPECT_NEAR(f[0].keys_per_minute, 60000.0 / mean_ms, 1e-9);
}

TEST(KeyModelTest, TheWeakSetAndItsOrder) {
  KeyModel m(100);
  // ש: slow (60 keys a minute): weakness 2/3.
  m.Add(false, Rights(20, 21, kShin, 1000));
  // ד: fast but two errors at the end: 21.6% errors, weakness 3.33.
  std::vector<KeyStroke> d = Rights(18, 22, kDalet, 300);
  d.push_back(Wrong(22, kDalet, 23, kGimel, 300));
  d.push_back(Wrong(22, kDalet, 21, kShin, 300));
  m.Add(false, d);
  // ג: slow and only 19 keys: not enough data, never weak.
  std::vector<KeyStroke> g(19, Wrong(23, kGimel, 24, kKaf, 5000));
  m.Add(false, g);
  // כ: fast and sure.
  m.Add(false, Rights(40, 24, kKaf, 450));
  // The space bar: slow, and weak as any key.
  m.Add(false, Rights(25, kSpaceKey, ' ', 1500));

  std::vector<KeyFigure> all = m.Figures(false);
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].key, 21);  // by key number
  EXPECT_EQ(all[4].key, kSpaceKey);
  const KeyFigure* gimel = Find(all, 23);
  ASSERT_NE(gimel, nullptr);
  EXPECT_FALSE(gimel->enough_data);
  EXPECT_FALSE(gimel->weak);
  EXPECT_EQ(gimel->weakness, 0);
  EXPECT_EQ(gimel->error_rate, 1);
  EXPECT_EQ(gimel->keys_per_minute, 0);  // no right key: no speed

  // The heatmap's shades: weak keys from kWeak up, never a key without enough data.
  struct Shade {
    uint8_t key;
    int shade;
  } shades[] = {
      {21, kWeak}, {22, kVeryWeak}, {23, kNotEnoughData}, {24, kStrong}, {kSpaceKey, kVeryWeak}};
  for (const Shade& s : shades) {
    SCOPED_TRACE(s.key);
    ASSERT_NE(Find(all, s.key), nullptr);
    EXPECT_EQ(Find(all, s.key)->shade, s.shade);
  }
  KeyModel near;
  near.Add(false, Rights(20, 21, kShin, 550));  // 109 keys a minute: strong, but only just
  EXPECT_EQ(near.Figures(false)[0].shade, kNearTheLimit);
  EXPECT_FALSE(near.Figures(false)[0].weak);

  std::vector<KeyFigure> weak = m.WeakKeys(false);
  ASSERT_EQ(weak.size(), 3u);
  EXPECT_EQ(weak[0].key, 22);
  EXPECT_NEAR(weak[0].error_rate, 0.21629661938395034, 1e-12);
  EXPECT_NEAR(weak[0].weakness, 0.21629661938395034 / 0.05 - 1, 1e-9);
  EXPECT_EQ(weak[0].typed_instead, (std::vector<uint8_t>{kGimel, kShin}));  // a tie: by code
  EXPECT_EQ(weak[1].key, kSpaceKey);
  EXPECT_NEAR(weak[1].weakness, 1.5, 1e-9);
  EXPECT_EQ(KeyName(weak[1]), "space");
  EXPECT_EQ(weak[2].key, 21);
  EXPECT_NEAR(weak[2].weakness, 2.0 / 3, 1e-9);
  EXPECT_TRUE(m.WeakKeys(true).empty());

  // A lower target leaves only the keys with errors.
  KeyModel easy(40);
  easy.Add(false, Rights(20, 21, kShin, 1000));
  easy.Add(false, d);
  weak = easy.WeakKeys(false);
  ASSERT_EQ(weak.size(), 1u);
  EXPECT_EQ(weak[0].key, 22);
}

TEST(KeyModelTest, TypedInsteadMostOftenFirstAndLanguagesApart) {
  KeyModel m;
  std::vector<KeyStroke> keys;
  for (uint8_t c : {'d', 'g', 'd', 'k', 'd', 'l', 'g'}) keys.push_back(Wrong(21, 'a', 0, c, 300));
  keys.push_back(Wrong(21, 'a', 0, 0, 300));  // a key with no character
  m.Add(true, keys);
  m.Add(false, Rights(3, 21, kShin, 300));
  std::vector<KeyFigure> english = m.Figures(true), hebrew = m.Figures(false);
  ASSERT_EQ(english.size(), 1u);
  ASSERT_EQ(hebrew.size(), 1u);
  EXPECT_EQ(english[0].errors, 8);
  EXPECT_EQ(english[0].typed_instead, (std::vector<uint8_t>{'d', 'g', 'k'}));
  EXPECT_EQ(hebrew[0].typed, 3);
  EXPECT_EQ(hebrew[0].errors, 0);
  EXPECT_TRUE(hebrew[0].typed_instead.empty());
}

TEST(KeyModelTest, CharactersOutsideTheModelAreKeysOfTheirOwn) {
  KeyModel m;
  m.Add(true, std::vector<KeyStroke>{Right(kNoKey, '!', 800), Right(kNoKey, '?', 800),
                                     Wrong(kNoKey, '!', kNoKey, 0x1B, 800)});
  std::vector<KeyFigure> f = m.Figures(true);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].key, kNoKey);
  EXPECT_EQ(f[0].character, '!');
  EXPECT_EQ(f[0].typed, 2);
  EXPECT_EQ(f[1].character, '?');
  // A control character is named by its screen glyph, never sent as it is.
  KeyFigure escape = f[0];
  escape.character = 0x1B;
  EXPECT_EQ(KeyName(escape), Cp862ToUtf8("\x1B"));
  EXPECT_EQ(KeyName(escape).find('\x1B'), std::string::npos);
}

std::string Record(bool english, const std::vector<KeyStroke>& keys) {
  std::string bytes = EncodeKeyStrokes(keys);
  std::string r(1, english ? '\1' : '\0');
  for (int shift = 0; shift < 32; shift += 8)
    r += static_cast<char>((bytes.size() >> shift) & 0xFF);
  return r + bytes;
}

TEST(KeyModelTest, ThePagesRecordsAndItsJson) {
  std::vector<KeyStroke> slow = Rights(20, 21, kShin, 1000);
  slow.push_back(Wrong(21, kShin, 0, '"', 300));  // a quote typed instead, escaped in JSON
  const std::string records = Record(false, slow) + Record(true, Rights(2, 11, 'q', 200)) +
                              Record(false, {Right(kNoKey, '!', 100)});
  KeyModel m;
  ASSERT_TRUE(AddKeyRecords(m, records));
  EXPECT_EQ(m.Figures(false)[0].typed, 21);
  EXPECT_EQ(m.Figures(true)[0].typed, 2);
  EXPECT_TRUE(AddKeyRecords(m, ""));

  // Damaged: cut short, a length past the end, an unknown language, keys that
  // do not decode. Nothing of them is added.
  std::string bad_flags = Record(true, Rights(1, 11, 'q', 200));
  bad_flags[5 + 4] = 7;
  for (const std::string& bad : {records.substr(0, records.size() - 1), records.substr(0, 3),
                                 std::string("\2") + records.substr(1), records + bad_flags}) {
    KeyModel fresh;
    EXPECT_FALSE(AddKeyRecords(fresh, bad));
    EXPECT_FALSE(fresh.HasKeys(true));
    EXPECT_FALSE(fresh.HasKeys(false));
  }

  const std::string json = FiguresJson(m);
  EXPECT_EQ(
      json.rfind("{\"target_rate\":100,\"languages\":[{\"language\":\"English\",\"keys\":[", 0), 0u)
      << json;
  // Every picture key is there, typed or not, then the others; the weakest by index.
  EXPECT_NE(json.find("{\"key\":11,\"name\":\"Q\",\"typed\":2,\"errors\":0,\"error_rate\":0,"
                      "\"keys_per_minute\":300,\"typed_instead\":[],\"enough_data\":false,"
                      "\"weak\":false,\"weakness\":0,\"shade\":-1}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("{\"key\":41,\"name\":\"space\",\"typed\":0,"), std::string::npos);
  EXPECT_NE(json.find("{\"key\":21,\"name\":\"ש\",\"typed\":21,\"errors\":1,"), std::string::npos);
  EXPECT_NE(json.find("\"typed_instead\":[\"\\\"\"],\"enough_data\":true,\"weak\":true"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("{\"key\":0,\"name\":\"!\",\"typed\":1,"), std::string::npos);
  EXPECT_NE(json.find("],\"weakest\":[20]}]}"), std::string::npos) << json;  // ש, index 20
  EXPECT_NE(json.find("],\"weakest\":[]},{\"language\":\"Hebrew\""), std::string::npos) << json;
  EXPECT_EQ(FiguresJson(KeyModel(80)), "{\"target_rate\":80,\"languages\":[]}");
}

}  // namespace
}  // namespace dk::keystats
