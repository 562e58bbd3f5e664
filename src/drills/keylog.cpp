#include "drills/keylog.hpp"

#include <utility>

#include "machine/crt.hpp"
#include "varbl.hpp"

namespace dk {

namespace {

// The first index 1..51 of `vec` whose legend is `ch`; 0 when none.
template <class Vec>
int IndexOf(const Vec& vec, uint8_t ch) {
  for (int x = 1; x <= 51; ++x)
    if (vec[x].Length() == 1 && vec[x].At(1) == ch) return x;
  return 0;
}

#ifndef DK_NO_KEY_LOG
// Room for the longest exercise with every character given up (41 x 4 keys).
constexpr std::size_t kReserve = 41 * 4;

struct Log {
  std::vector<KeyStroke> keys;
  int64_t last_ms = 0;
  bool hebrew_chars = false;
};
Log log;
#endif

}  // namespace

uint8_t KeyOfChar(uint8_t ch, bool hebrew_first) {
  if (ch == ' ') return kSpaceKey;
  int x = hebrew_first ? IndexOf(HLTRVEC, ch) : IndexOf(LTRVEC, ch);
  if (x == 0) x = hebrew_first ? IndexOf(LTRVEC, ch) : IndexOf(HLTRVEC, ch);
  return static_cast<uint8_t>(x);
}

#ifndef DK_NO_KEY_LOG

void KeyLogStart(bool hebrew_chars) {
  log.keys.clear();
  log.keys.reserve(kReserve);
  log.hebrew_chars = hebrew_chars;
  log.last_ms = PLATFORM().MonotonicMs();
}

void KeyLogJudged(uint8_t expected_key, uint8_t expected_char, uint8_t typed_char,
                               bool right) {
  const int64_t now = PLATFORM().MonotonicMs();
  KeyStroke k;
  k.expected_key = expected_key;
  k.expected_char = expected_char;
  k.typed_char = typed_char;
  k.right = right;
  k.ms = ClampKeyMs(now - log.last_ms);
  log.last_ms = now;
  log.keys.push_back(k);
}

std::vector<KeyStroke> KeyLogTake() {
  // The key numbers are looked up here, at the end, not while the learner types.
  for (KeyStroke& k : log.keys) {
    if (k.expected_key == kNoKey) k.expected_key = KeyOfChar(k.expected_char, log.hebrew_chars);
    k.typed_key = KeyOfChar(k.typed_char, log.hebrew_chars);
  }
  std::vector<KeyStroke> keys = std::move(log.keys);
  log.keys = {};
  return keys;
}

#endif

}  // namespace dk
