// Which of the course's tones tell of a wrong key, for the front ends that show
// one as well as sound it (the window's and the page's red sign, the terminal's
// visual bell), for a learner who has the sound off.
#pragma once

namespace dk {

// The pitch of the course's error tone: two 150 Hz tones at a wrong key.
inline constexpr int kErrorToneHz = 150;

// The tones of a wrong key are the course's low ones: the error tone and a menu's
// refusal of a key it does not offer (300 Hz). The signal at the end of a
// key-location series (800 Hz) and the key buffer's beep (2000 Hz) tell of no
// mistake.
inline constexpr int kErrorToneMaxHz = 400;
constexpr bool IsErrorTone(int hz) { return hz > 0 && hz <= kErrorToneMaxHz; }

}  // namespace dk
