// The one model of a learner's keys: judged keystrokes in, per course language
// and key the figures every view shows (the progress report, the weak-key drill,
// the browser page). Pure: no database, no files, no clock; the store reads the
// keys and hands them here in the order they were typed.
//
// Per key (the key the expected character sits on; a character outside the
// keyboard model counts as a key of its own):
// - keys typed and errors;
// - an error rate smoothed exponentially over the key's own keystrokes, the
//   newest weighing most: each keystroke's weight is (1 - kAlpha) to the power
//   of the number of keystrokes of that key typed after it, and the rate is the
//   weighted mean of the errors (1 for a wrong key, 0 for a right one);
// - a speed in keys per minute, 60000 over the mean time of the key's right
//   keystrokes weighted the same way, leaving out gaps over kLongGapMs (a pause,
//   not the time to find the key);
// - the characters most often typed where it was expected.
// A key typed fewer than kEnoughKeys times is "not enough data", never weak;
// else it is weak when its speed is under the target rate or its smoothed error
// rate is over kWeakErrorRate, and its weakness says by how much.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/keystrokes.hpp"

namespace dk::keystats {

inline constexpr double kAlpha = 0.1;           // the smoothing factor of rate and time
inline constexpr int kEnoughKeys = 20;          // keystrokes before a key can be weak
inline constexpr double kWeakErrorRate = 0.05;  // over this a key is weak
inline constexpr int kDefaultTargetRate = 100;  // keys per minute a strong key reaches
inline constexpr int kLongGapMs = 2000;         // a longer time is a pause
inline constexpr std::size_t kTypedInsteadShown = 3;

struct KeyFigure {
  bool english = false;        // the course language
  uint8_t key = kNoKey;        // the key number; kNoKey for a character outside the model
  uint8_t character = 0;       // the key's legend in that language, or the character (cp862)
  int typed = 0;               // keystrokes where this key was expected
  int errors = 0;              // of them judged wrong
  double error_rate = 0;       // smoothed, 0 to 1
  double keys_per_minute = 0;  // from the smoothed time of right keys; 0 when none was timed
  int timed = 0;               // right keystrokes whose time counts (kLongGapMs at most)
  // The characters typed where it was expected, most often first (ties: lower
  // code first), at most kTypedInsteadShown.
  std::vector<uint8_t> typed_instead;
  bool enough_data = false;  // typed at least kEnoughKeys times
  bool weak = false;
  // How weak, 0 for a key that is not: (target / speed - 1) when slower than the
  // target, plus (error rate / kWeakErrorRate - 1) when over it. A weight: a key
  // twice as far past the limits counts about twice.
  double weakness = 0;
  // The key's shade on the heatmap: kNotEnoughData, or from kStrong to kVeryWeak by
  // its strain, the larger of target / speed and error rate / kWeakErrorRate (a
  // key is weak above 1): up to 0.8 strong, up to 1 near the limit, up to 2 weak.
  int shade = -1;
};

inline constexpr int kNotEnoughData = -1;
inline constexpr int kStrong = 0;
inline constexpr int kNearTheLimit = 1;
inline constexpr int kWeak = 2;
inline constexpr int kVeryWeak = 3;

class KeyModel {
 public:
  explicit KeyModel(int target_rate = kDefaultTargetRate);
  KeyModel(const KeyModel&) = delete;
  KeyModel& operator=(const KeyModel&) = delete;
  KeyModel(KeyModel&&) noexcept;
  KeyModel& operator=(KeyModel&&) noexcept;
  ~KeyModel();

  // The keys of one series or exercise of the course in that language, in the
  // order typed; series and exercises are added in the order they ended.
  void Add(bool english, std::span<const KeyStroke> keys);
  void Add(bool english, const KeyStroke& key);

  // Whether any key of the language was added.
  bool HasKeys(bool english) const;
  // Every key typed in the language: the model's keys by number, then the
  // characters outside it by code.
  std::vector<KeyFigure> Figures(bool english) const;
  // The weak keys of the language, weakest first (then the more often typed,
  // then by number).
  std::vector<KeyFigure> WeakKeys(bool english) const;
  int target_rate() const { return target_rate_; }

 private:
  struct State;
  KeyFigure FigureOf(bool english, const State& s, uint8_t key, uint8_t character) const;
  int target_rate_;
  std::vector<State> states_;  // per language: 256 keys, then 256 characters outside the model
  bool any_[2] = {false, false};
};

// The weak keys among `figures`, weakest first.
std::vector<KeyFigure> WeakKeys(std::vector<KeyFigure> figures);

// A key's name as the report and the page show it, UTF-8: its legend ("ש", "Q"),
// or "space" for the space bar.
std::string KeyName(const KeyFigure& figure);

}  // namespace dk::keystats

namespace dk::keystats {

// The browser page's stored keys as one byte string, a record per result in the
// order they ended: the language (0 Hebrew, 1 English), the length of the keys in
// bytes (four bytes, low byte first), then the keys as EncodeKeyStrokes wrote
// them. Adds every record to `model`; false (and nothing added) when the bytes are
// not such records.
bool AddKeyRecords(KeyModel& model, std::string_view records);

// The model's figures as JSON for the page to draw: per language with keys
// (English first), every key of the keyboard picture (1 to 40, the space bar) and
// every other key typed, and the five weakest:
//   {"target_rate":100,"languages":[{"language":"Hebrew","keys":[{"key":21,
//   "name":"ש","typed":25,"errors":2,"error_rate":0.0812,"keys_per_minute":84.2,
//   "typed_instead":["ד","ג"],"enough_data":true,"weak":true,"weakness":0.81,
//   "shade":2},...],"weakest":[21,...]}]}
// A key outside the model has "key":0 and its character as "name"; "weakest"
// lists indexes into "keys".
std::string FiguresJson(const KeyModel& model);

}  // namespace dk::keystats
