// The weak-key drill: the keys in play, the sequences made of them, the word lists
// and the title, and the drill on the sequence drill's screen.
#include "drills/weak_keys.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <utility>

#include "console/cp862.hpp"
#include "course/helpers.hpp"
#include "drills/sequence.hpp"
#include "keyboard/model.hpp"
#include "machine/crt.hpp"
#include "machine/files.hpp"
#include "machine/layouts.hpp"
#include "varbl.hpp"

namespace dk {

const std::string_view kWeakKeysTitleText = "  :םישלח םישקמ"_cp;  // "weak keys:"

namespace {

// The title box holds 43 characters from column 3: EXECNM, then the text.
constexpr std::size_t kTitleChars = 43;
// The drill's sequences: 21 to 40 characters, as the random ones of the chapters.
constexpr int kShortest = 21;
constexpr int kLengths = 20;
constexpr int kLongest = kShortest + kLengths - 1;
// Random runs are 3 to 6 keys long (shorter only where the line ends).
constexpr int kShortestRun = 3;
constexpr int kRunLengths = 4;
// Home-row letters in the order they join: index fingers first, then outwards.
constexpr std::array<uint8_t, 9> kHomeRowFill = {24, 27, 23, 28, 22, 29, 21, 25, 26};

bool IsLetter(uint8_t c, bool english) {
  return english ? (c >= 'a' && c <= 'z') : (c >= 0x80 && c <= 0x9A);
}

// A draw from `weights` (none negative, some positive): index i with a chance
// in proportion to weights[i].
std::size_t Draw(std::span<const double> weights, WeakKeyRandom& random) {
  double total = 0;
  for (double w : weights) total += w;
  double at = random.Unit() * total;
  std::size_t last = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    if (weights[i] <= 0) continue;
    last = i;
    if (at < weights[i]) return i;
    at -= weights[i];
  }
  return last;  // rounding at the very end
}

// A random run of `length` keys in play holding the weakest key once at least,
// no key twice in a row.
std::string RandomRun(std::span<const WeakKey> in_play, bool english, int length,
                      WeakKeyRandom& random) {
  const uint8_t weakest = SequenceChar(in_play[0].key, english);
  const int at = random.Below(length);
  std::string run;
  std::vector<double> weights(in_play.size());
  for (int i = 0; i < length; ++i) {
    if (i == at) {
      run += static_cast<char>(weakest);
      continue;
    }
    const uint8_t before = run.empty() ? 0 : static_cast<uint8_t>(run.back());
    for (std::size_t k = 0; k < in_play.size(); ++k) {
      const uint8_t c = SequenceChar(in_play[k].key, english);
      const bool banned = c == before || (i + 1 == at && c == weakest);
      weights[k] = banned ? 0 : in_play[k].weight;
    }
    run += static_cast<char>(SequenceChar(in_play[Draw(weights, random)].key, english));
  }
  return run;
}

// How likely a word is drawn: 1, and for each other weak key it holds that key's
// weight against the weakest's.
double WordWeight(std::string_view word, std::span<const WeakKey> in_play, bool english) {
  double w = 1;
  for (std::size_t k = 1; k < in_play.size(); ++k) {
    const auto c = static_cast<char>(SequenceChar(in_play[k].key, english));
    if (word.find(c) != std::string_view::npos) w += in_play[k].weight / in_play[0].weight;
  }
  return w;
}

}  // namespace

uint32_t WeakKeyRandom::Next() {
  // SplitMix64.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

int WeakKeyRandom::Below(int n) {
  if (n <= 0) return 0;
  return static_cast<int>((static_cast<uint64_t>(Next()) * static_cast<uint64_t>(n)) >> 32);
}

double WeakKeyRandom::Unit() { return Next() / 4294967296.0; }

std::vector<WeakKey> WeakKeysOf(const keystats::KeyModel& model, bool english) {
  std::vector<WeakKey> keys;
  for (const keystats::KeyFigure& f : model.WeakKeys(english)) keys.push_back({f.key, f.weakness});
  if (!keys.empty()) return keys;
  for (const keystats::KeyFigure& f : model.Figures(english)) {
    if (!f.enough_data) continue;
    double nearness = f.error_rate / keystats::kWeakErrorRate;
    if (f.keys_per_minute > 0) nearness += model.target_rate() / f.keys_per_minute;
    keys.push_back({f.key, nearness});
  }
  return keys;
}

uint8_t SequenceChar(uint8_t key, bool english) {
  if (key == kSpaceKey) return 0;
  const uint8_t c = KeyLegend(english, key);
  return english && c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c - 'A' + 'a') : c;
}

std::vector<WeakKey> KeysInPlay(std::span<const WeakKey> weak, bool english) {
  std::vector<WeakKey> keys;
  for (const WeakKey& k : weak) {
    if (SequenceChar(k.key, english) == 0 || !(k.weight > 0)) continue;
    auto same =
        std::find_if(keys.begin(), keys.end(), [&](const WeakKey& o) { return o.key == k.key; });
    if (same == keys.end())
      keys.push_back(k);
    else
      same->weight = std::max(same->weight, k.weight);
  }
  std::sort(keys.begin(), keys.end(), [](const WeakKey& a, const WeakKey& b) {
    return a.weight != b.weight ? a.weight > b.weight : a.key < b.key;
  });
  if (keys.size() > kMaxKeysInPlay) keys.resize(kMaxKeysInPlay);
  const double fill = keys.empty() ? 1.0 : keys.back().weight / 2;
  for (uint8_t key : kHomeRowFill) {
    if (keys.size() >= kMinKeysInPlay) break;
    if (std::none_of(keys.begin(), keys.end(), [&](const WeakKey& o) { return o.key == key; }))
      keys.push_back({key, fill});
  }
  return keys;
}

std::vector<std::string> ParseWordList(std::string_view utf8, bool english) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < utf8.size()) {
    std::size_t end = utf8.find('\n', start);
    if (end == std::string_view::npos) end = utf8.size();
    std::string_view line = utf8.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string word = Utf8ToCp862(line);
    if (english)
      for (char& c : word)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const bool typable = std::all_of(word.begin(), word.end(), [&](char c) {
      return IsLetter(static_cast<uint8_t>(c), english);
    });
    const bool varied = word.find_first_not_of(word.empty() ? ' ' : word[0]) != std::string::npos;
    if (typable && varied && word.size() >= 2 && word.size() <= 10)
      words.push_back(std::move(word));
  }
  return words;
}

std::vector<std::string> LoadWordList(bool english) {
  // Read as the practice files are: C++ streams would link the static C++
  // library's locale machinery (the program's text 500 kB -> 1 MB, a start's
  // memory +0.35 MB; bench/peer_bench.py). A list that cannot be read leaves no
  // pending file error: the drill then takes random runs.
  if (IOResult() != 0) return {};
  TextFile f;
  Assign(f, english ? "words.eng.txt" : "words.heb.txt");
  Reset(f);
  if (IOResult() != 0) {
    CON().ClearIOError();
    return {};
  }
  std::string text = std::move(f.data);
  Close(f);
  return ParseWordList(text, english);
}

std::string BuildWeakSequence(std::span<const WeakKey> in_play, std::span<const std::string> words,
                              bool english, WeakKeyRandom& random) {
  if (in_play.empty()) return {};
  const auto weakest = static_cast<char>(SequenceChar(in_play[0].key, english));
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < words.size(); ++i)
    if (words[i].find(weakest) != std::string::npos) candidates.push_back(i);
  const bool use_words = candidates.size() >= kMinWords;
  std::vector<double> weights;
  for (std::size_t i : candidates) weights.push_back(WordWeight(words[i], in_play, english));

  // Runs are added until the sequence reaches its length, the last one as long
  // as there is room for within the longest sequence.
  const int length = kShortest + random.Below(kLengths);
  std::string sequence;
  while (static_cast<int>(sequence.size()) < length) {
    const int room = kLongest - static_cast<int>(sequence.size()) - (sequence.empty() ? 0 : 1);
    if (room < 2) break;
    std::string run;
    if (use_words) {
      // A word that fits, each word once in a sequence.
      std::vector<double> fitting(weights);
      for (std::size_t k = 0; k < candidates.size(); ++k)
        if (static_cast<int>(words[candidates[k]].size()) > room) fitting[k] = 0;
      if (std::none_of(fitting.begin(), fitting.end(), [](double w) { return w > 0; })) break;
      const std::size_t k = Draw(fitting, random);
      run = words[candidates[k]];
      weights[k] = 0;
    } else {
      run = RandomRun(in_play, english, std::min(room, kShortestRun + random.Below(kRunLengths)),
                      random);
    }
    if (!sequence.empty()) sequence += ' ';
    sequence += run;
  }
  return sequence;
}

std::string ScreenOrder(std::string reading, bool english) {
  if (!english) std::reverse(reading.begin(), reading.end());
  return reading;
}

std::string WeakKeysTitle(std::span<const WeakKey> in_play, bool english) {
  std::string keys;
  for (const WeakKey& k : in_play) {
    if (!keys.empty()) keys += ' ';
    keys += static_cast<char>(KeyLegend(english, k.key));
  }
  // Hebrew reads from the right: the weakest stands next to the text.
  if (!english) std::reverse(keys.begin(), keys.end());
  const std::size_t width = kTitleChars - kWeakKeysTitleText.size();
  if (keys.size() < width) keys.insert(0, width - keys.size(), ' ');
  return keys;
}

void RunWeakKeyDrill(std::span<const WeakKey> in_play, bool english,
                     std::span<const std::string> words, uint64_t seed) {
  ENGHEB = english ? 1 : 2;
  EXECNM = WeakKeysTitle(in_play, english);
  EXECNUM = 2;  // judged as every sequence of keys is
  IRN = kWeakKeyExercises;
  auto random = std::make_shared<WeakKeyRandom>(seed);
  std::vector<WeakKey> keys(in_play.begin(), in_play.end());
  std::vector<std::string> list(words.begin(), words.end());
  SetSequenceSupplier({[keys = std::move(keys), list = std::move(list), random, english] {
                         return ScreenOrder(BuildWeakSequence(keys, list, english, *random),
                                            english);
                       },
                       kWeakKeysTitleText});
  EXECPROC3();
  SetSequenceSupplier({});
}

int RunWeakKeyProgram(std::span<const WeakKey> weak, bool english) {
  ResetVARBL();
  Randomize();
  FillLegendVectors();  // the Hebrew judging reads them
  const std::vector<WeakKey> in_play = KeysInPlay(weak, english);
  const std::vector<std::string> words = LoadWordList(english);
  const uint64_t seed =
      (static_cast<uint64_t>(Random(1 << 30)) << 30) ^ static_cast<uint64_t>(Random(1 << 30));
  NORCLR();
  ClrScr();
  RunWeakKeyDrill(in_play, english, words, seed);
  return 0;
}

}  // namespace dk
