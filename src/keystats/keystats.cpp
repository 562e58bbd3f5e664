#include "keystats/keystats.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "console/cp862.hpp"
#include "machine/key_legends.hpp"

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
  int timed = 0;
  std::map<uint8_t, int> instead;  // typed character -> times
};

namespace {

constexpr std::size_t kSlots = 512;  // 256 key numbers, then 256 characters outside the model
constexpr double kKeep = 1 - kAlpha;

std::size_t Slot(bool english, const KeyStroke& k) {
  std::size_t base = english ? kSlots : 0;
  return base + (k.expected_key != kNoKey ? k.expected_key : 256u + k.expected_char);
}

bool Weaker(const KeyFigure& a, const KeyFigure& b) {
  if (a.weakness != b.weakness) return a.weakness > b.weakness;
  if (a.typed != b.typed) return a.typed > b.typed;
  if (a.key != b.key) return a.key < b.key;
  return a.character < b.character;
}

}  // namespace

KeyModel::KeyModel(int target_rate)
    : target_rate_(target_rate > 0 ? target_rate : kDefaultTargetRate), states_(2 * kSlots) {}
KeyModel::KeyModel(KeyModel&&) noexcept = default;
KeyModel& KeyModel::operator=(KeyModel&&) noexcept = default;
KeyModel::~KeyModel() = default;

void KeyModel::Add(bool english, const KeyStroke& k) {
  State& s = states_[Slot(english, k)];
  any_[english ? 1 : 0] = true;
  ++s.typed;
  s.error_sum = s.error_sum * kKeep + (k.right ? 0.0 : kAlpha);
  s.error_weight = s.error_weight * kKeep + kAlpha;
  if (k.right) {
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
  if (s.ms_weight > 0) f.keys_per_minute = 60000.0 / std::max(s.ms_sum / s.ms_weight, 1.0);
  std::vector<std::pair<int, uint8_t>> instead;
  for (const auto& [c, n] : s.instead) instead.emplace_back(-n, c);
  std::sort(instead.begin(), instead.end());
  for (std::size_t i = 0; i < instead.size() && i < kTypedInsteadShown; ++i)
    f.typed_instead.push_back(instead[i].second);
  f.enough_data = s.typed >= kEnoughKeys;
  if (f.enough_data) {
    if (f.keys_per_minute > 0 && f.keys_per_minute < target_rate_)
      f.weakness += target_rate_ / f.keys_per_minute - 1;
    if (f.error_rate > kWeakErrorRate) f.weakness += f.error_rate / kWeakErrorRate - 1;
    f.weak = f.weakness > 0;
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
  return keystats::WeakKeys(Figures(english));
}

std::vector<KeyFigure> WeakKeys(std::vector<KeyFigure> figures) {
  std::erase_if(figures, [](const KeyFigure& f) { return !f.weak; });
  std::sort(figures.begin(), figures.end(), Weaker);
  return figures;
}

std::string KeyName(const KeyFigure& figure) {
  if (figure.key == kSpaceKey) return "space";
  if (figure.character == 0) return "key " + std::to_string(figure.key);
  return Cp862ToUtf8(std::string_view(reinterpret_cast<const char*>(&figure.character), 1));
}

}  // namespace dk::keystats
