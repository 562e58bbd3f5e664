/*
 * Keeps running typing figures for each key in English and Hebrew and turns them into speeds,
 * error rates, a ranking of weak keys and JSON. Key strokes enter through the Add methods or as
 * encoded records, and each updates one State slot. Nothing derived is stored: Figures computes a
 * KeyFigure for each slot in use when asked, and WeakKeys filters and sorts such figures.
 * FiguresJson merges them with blank entries for keys not yet typed.
 */
#include "keystats/keystats.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "console/cp862.hpp"
#include "keystats/json.hpp"
#include "machine/layouts.hpp"

namespace dk::keystats {

// The running figures of one key. The smoothed values are kept as a weighted sum
// and the sum of the weights (both decayed by 1 - kAlpha at each new value), so
// that the first keystrokes give their plain mean rather than leaning on a start
// value.
struct KeyModel::State {
  int typed = 0;
  int errors = 0;
  double error_sum = 0, error_weight = 0;
  double ms_sum = 0, ms_weight = 0;
  // Counts only right strokes whose gap was short enough to enter the speed.
  int timed = 0;
  std::map<uint8_t, int> instead;  // typed character -> times
};

namespace {

constexpr std::size_t kSlots = 512;  // 256 key numbers, then 256 characters outside the model
constexpr double kKeep = 1 - kAlpha;

// Hebrew fills the first 512 slots and English the next: key 5 is slot 5 or 517, and character 65
// without a key is 256 + 65 = 321, or 833.
std::size_t Slot(bool english, const KeyStroke& k) {
  std::size_t base = english ? kSlots : 0;
  return base + (k.expected_key != kNoKey ? k.expected_key : 256u + k.expected_char);
}

// Weakest first, then the key typed more often. Key and character settle the remaining ties, so
// equal figures come out in the same order every time.
bool Weaker(const KeyFigure& a, const KeyFigure& b) {
  if (a.weakness != b.weakness) return a.weakness > b.weakness;
  if (a.typed != b.typed) return a.typed > b.typed;
  if (a.key != b.key) return a.key < b.key;
  return a.character < b.character;
}

}  // namespace

// A target of zero or less falls back to the default, which keeps the divisions by speed and the
// comparisons with the target meaningful. The slots for both languages are made at once.
KeyModel::KeyModel(int target_rate)
    : target_rate_(target_rate > 0 ? target_rate : kDefaultTargetRate), states_(2 * kSlots) {}
// Defaulted here, where State is a complete type.
KeyModel::KeyModel(KeyModel&&) noexcept = default;
KeyModel& KeyModel::operator=(KeyModel&&) noexcept = default;
KeyModel::~KeyModel() = default;

void KeyModel::Add(bool english, const KeyStroke& k) {
  State& s = states_[Slot(english, k)];
  any_[english ? 1 : 0] = true;
  ++s.typed;
  // Sum and weight decay together, so their quotient is a weighted mean. A first wrong stroke
  // gives kAlpha / kAlpha = 1; a right one after it gives (1 - kAlpha) / (2 - kAlpha), a little
  // under one half.
  s.error_sum = s.error_sum * kKeep + (k.right ? 0.0 : kAlpha);
  s.error_weight = s.error_weight * kKeep + kAlpha;
  if (k.right) {
    // A long pause counts as a typed key but stays out of the speed; wrong strokes are not timed
    // at all.
    if (k.ms <= kLongGapMs) {
      s.ms_sum = s.ms_sum * kKeep + kAlpha * k.ms;
      s.ms_weight = s.ms_weight * kKeep + kAlpha;
      ++s.timed;
    }
  } else {
    ++s.errors;
    if (k.typed_char != 0 && k.typed_char != k.expected_char) ++s.instead[k.typed_char];
  }
}

void KeyModel::Add(bool english, std::span<const KeyStroke> keys) {
  for (const KeyStroke& k : keys) Add(english, k);
}

bool KeyModel::AddEncoded(bool english, std::string_view bytes) {
  // decoded_ is a member, overwritten by each call; on failure it is not added to the figures.
  if (!DecodeKeyStrokes(bytes, decoded_)) return false;
  Add(english, decoded_);
  return true;
}

bool KeyModel::HasKeys(bool english) const { return any_[english ? 1 : 0]; }

KeyFigure KeyModel::FigureOf(bool english, const State& s, uint8_t key, uint8_t character) const {
  KeyFigure f;
  f.english = english;
  f.key = key;
  f.character = character;
  f.typed = s.typed;
  f.errors = s.errors;
  f.error_rate = s.error_weight > 0 ? s.error_sum / s.error_weight : 0;
  f.timed = s.timed;
  // A mean of 200 ms gives 300 keys a minute. The floor of 1 ms prevents a division by zero, and a
  // speed of 0 means that nothing was timed.
  if (s.ms_weight > 0) f.keys_per_minute = 60000.0 / std::max(s.ms_sum / s.ms_weight, 1.0);
  std::vector<std::pair<int, uint8_t>> instead;
  // Negated counts make an ascending sort put the most frequent character first; equal counts go
  // by character code.
  for (const auto& [c, n] : s.instead) instead.emplace_back(-n, c);
  std::sort(instead.begin(), instead.end());
  for (std::size_t i = 0; i < instead.size() && i < kTypedInsteadShown; ++i)
    f.typed_instead.push_back(instead[i].second);
  f.enough_data = s.typed >= kEnoughKeys;
  if (f.enough_data) {
    // Slowness and errors add up: at 80 keys a minute against a target of 100 the key gets 0.25,
    // and an error rate of 1.5 times the limit adds 0.5, making 0.75. A key without timings is
    // judged on errors alone.
    if (f.keys_per_minute > 0 && f.keys_per_minute < target_rate_)
      f.weakness += target_rate_ / f.keys_per_minute - 1;
    if (f.error_rate > kWeakErrorRate) f.weakness += f.error_rate / kWeakErrorRate - 1;
    f.weak = f.weakness > 0;
    // The shade follows the worse of the two ratios, not their sum: the same key has strains of
    // 1.25 and 1.5, so 1.5 counts and the shade is kWeak.
    double strain = f.error_rate / kWeakErrorRate;
    if (f.keys_per_minute > 0) strain = std::max(strain, target_rate_ / f.keys_per_minute);
    f.shade = strain <= 0.8 ? kStrong
              : strain <= 1 ? kNearTheLimit
              : strain <= 2 ? kWeak
                            : kVeryWeak;
  } else {
    f.shade = kNotEnoughData;
  }
  return f;
}

std::vector<KeyFigure> KeyModel::Figures(bool english) const {
  std::vector<KeyFigure> out;
  const std::size_t base = english ? kSlots : 0;
  for (std::size_t i = 0; i < kSlots; ++i) {
    const State& s = states_[base + i];
    if (s.typed == 0) continue;
    if (i < 256) {
      auto key = static_cast<uint8_t>(i);
      uint8_t legend = KeyLegend(english, key);
      out.push_back(FigureOf(english, s, key, legend != 0 ? legend : 0));
    } else {
      out.push_back(FigureOf(english, s, kNoKey, static_cast<uint8_t>(i - 256)));
    }
  }
  return out;
}

std::vector<KeyFigure> KeyModel::WeakKeys(bool english) const {
  // The qualified name is needed; a plain WeakKeys would find this member instead of the free
  // function.
  return keystats::WeakKeys(Figures(english));
}

std::vector<KeyFigure> WeakKeys(std::vector<KeyFigure> figures) {
  std::erase_if(figures, [](const KeyFigure& f) { return !f.weak; });
  std::sort(figures.begin(), figures.end(), Weaker);
  return figures;
}

std::string KeyName(const KeyFigure& figure) {
  // Tested before the character, since a blank legend would be no readable name.
  if (figure.key == kSpaceKey) return "space";
  if (figure.character == 0) return "key " + std::to_string(figure.key);
  return Cp862ToUtf8(std::string_view(reinterpret_cast<const char*>(&figure.character), 1));
}

}  // namespace dk::keystats

namespace dk::keystats {

namespace {

std::string CharName(uint8_t c) {
  return Cp862ToUtf8(std::string_view(reinterpret_cast<const char*>(&c), 1));
}

void AppendFigure(std::string& out, const KeyFigure& f) {
  out += "{\"key\":" + std::to_string(f.key) + ",\"name\":";
  AppendJsonString(out, KeyName(f));
  out += ",\"typed\":" + std::to_string(f.typed) + ",\"errors\":" + std::to_string(f.errors);
  out += ",\"error_rate\":";
  AppendJsonNumber(out, f.error_rate);
  out += ",\"keys_per_minute\":";
  AppendJsonNumber(out, f.keys_per_minute);
  out += ",\"typed_instead\":[";
  for (std::size_t i = 0; i < f.typed_instead.size(); ++i) {
    if (i > 0) out += ',';
    AppendJsonString(out, CharName(f.typed_instead[i]));
  }
  out += "],\"enough_data\":";
  out += f.enough_data ? "true" : "false";
  out += ",\"weak\":";
  out += f.weak ? "true" : "false";
  out += ",\"weakness\":";
  AppendJsonNumber(out, f.weakness);
  out += ",\"shade\":" + std::to_string(f.shade) + "}";
}

}  // namespace

// Each record is a language byte (1 English, 0 Hebrew), a length of four bytes, lowest first, and
// that many bytes of key strokes. The bytes 1, 3, 0, 0, 0 announce three bytes of English, with
// the next record at offset 8.
bool AddKeyRecords(KeyModel& model, std::string_view records) {
  // Checked whole first: a damaged string adds nothing.
  std::vector<std::pair<bool, std::vector<KeyStroke>>> decoded;
  std::size_t at = 0;
  while (at < records.size()) {
    if (records.size() - at < 5) return false;
    auto byte = [&](std::size_t i) { return static_cast<uint8_t>(records[at + i]); };
    if (byte(0) > 1) return false;
    // The top byte is widened to unsigned before the shift, as a value of 128 or more would not
    // fit a signed int.
    const uint32_t length = byte(1) | (byte(2) << 8) | (byte(3) << 16) | (uint32_t{byte(4)} << 24);
    // Subtracting from what is left, after the header check, cannot wrap round as adding a huge
    // length to the offset could.
    if (records.size() - at - 5 < length) return false;
    std::optional<std::vector<KeyStroke>> keys = DecodeKeyStrokes(records.substr(at + 5, length));
    if (!keys) return false;
    decoded.emplace_back(byte(0) == 1, std::move(*keys));
    at += 5 + length;
  }
  for (const auto& [english, keys] : decoded) model.Add(english, keys);
  return true;
}

std::string FiguresJson(const KeyModel& model) {
  std::string out = "{\"target_rate\":" + std::to_string(model.target_rate()) + ",\"languages\":[";
  bool first_language = true;
  for (bool english : {true, false}) {
    if (!model.HasKeys(english)) continue;
    if (!first_language) out += ',';
    first_language = false;
    // The picture's keys, typed or not, then the others typed.
    std::vector<KeyFigure> typed = model.Figures(english), keys;
    // Fixes the order: key n stands at index n - 1 whether typed or not, and the other figures
    // follow after the space key.
    for (uint8_t key = 1; key <= kSpaceKey; ++key) {
      auto it = std::find_if(typed.begin(), typed.end(),
                             [&](const KeyFigure& f) { return f.key == key; });
      if (it != typed.end()) {
        keys.push_back(*it);
      } else {
        KeyFigure blank;
        blank.english = english;
        blank.key = key;
        blank.character = KeyLegend(english, key);
        keys.push_back(blank);
      }
    }
    for (const KeyFigure& f : typed)
      if (f.key == kNoKey || f.key > kSpaceKey) keys.push_back(f);
    out += "{\"language\":";
    out += english ? "\"English\"" : "\"Hebrew\"";
    out += ",\"keys\":[";
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (i > 0) out += ',';
      AppendFigure(out, keys[i]);
    }
    out += "],\"weakest\":[";
    // The model's own ranking, as indexes into the list above.
    std::vector<std::size_t> order;
    // WeakKeys works on its own copy, so typed keeps its order. Key and character together
    // identify a figure, because characters outside the model all share kNoKey.
    for (const KeyFigure& w : WeakKeys(typed)) {
      for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i].key == w.key && keys[i].character == w.character) order.push_back(i);
    }
    // At most the five weakest are listed; with no weak key the array is empty.
    for (std::size_t i = 0; i < order.size() && i < 5; ++i) {
      if (i > 0) out += ',';
      out += std::to_string(order[i]);
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

}  // namespace dk::keystats
