// The blink of a PC text screen, the same in every front end: blinking cells and
// the cursor are shown, then hidden, for kBlinkPhaseMs each (the PC's colour card
// changed phase every 16 frames at 60 Hz). Each phase change wakes a front end,
// so a screen with blinking cells costs 3.75 wake-ups a second.
#pragma once

#include <cstdint>

namespace dk {

inline constexpr int64_t kBlinkPhaseMs = 267;

// True in the shown phase at monotonic time ms.
constexpr bool BlinkVisible(int64_t ms) { return (ms / kBlinkPhaseMs) % 2 == 0; }
// When the blink phase next changes after ms.
constexpr int64_t NextBlinkChange(int64_t ms) { return (ms / kBlinkPhaseMs + 1) * kBlinkPhaseMs; }

}  // namespace dk
