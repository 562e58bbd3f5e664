// The keys judged in the key-location series or the sequence exercise in
// progress, held in memory until its result is recorded with them
// (drills/record.hpp). The drills call these at their judging points only; a
// series or exercise left with Esc records no result, and its keys are dropped
// when the next one starts.
//
// Built with DK_NO_KEY_LOG the drills record no keys at all (the baseline of
// the recording benchmark).
#pragma once

#include <cstdint>
#include <vector>

#include "machine/keystrokes.hpp"

namespace dk {

#ifndef DK_NO_KEY_LOG

// A new series or exercise: no keys yet, and the first key's time counts from
// now, when its legend or sequence is shown. `hebrew_chars`: the characters
// the drill compares are those of the Hebrew layout (the sequence drill's
// Hebrew judging), so their keys are looked up among the Hebrew legends first.
void KeyLogStart(bool hebrew_chars);

// One judged key: the characters as the drill compared them (code page 862),
// right or wrong as the drill judged it, the time since the previous one on
// the platform's monotonic clock. `expected_key`: the key number where the drill
// knows it (the key-location drill's target), kNoKey to find it from the
// character when the keys are taken.
void KeyLogJudged(uint8_t expected_key, uint8_t expected_char, uint8_t typed_char, bool right);

// The keys of the series or exercise with their key numbers; the log is empty after.
std::vector<KeyStroke> KeyLogTake();

#else

inline void KeyLogStart(bool) {}
inline void KeyLogJudged(uint8_t, uint8_t, uint8_t, bool) {}
inline std::vector<KeyStroke> KeyLogTake() { return {}; }

#endif

// The key number of a character: the first legend index that shows it, among
// the English legends (LTRVEC) and then the Hebrew ones (HLTRVEC), or the other
// way round with `hebrew_first`; the blank is the space bar (kSpaceKey); kNoKey
// when no key shows it.
uint8_t KeyOfChar(uint8_t ch, bool hebrew_first);

}  // namespace dk
