// The red sign that the window and the page show around the screen while a wrong
// key's tone sounds, for a learner who has the sound off. The 80x25 screen stays as
// it is: the sign is the margin around it, or a thin line along the window's edge
// where there is no margin.
#pragma once

#include <cstdint>

namespace dk::raster {

// The tones of a wrong key are the course's low ones: the error tone (150 Hz) and a
// menu's refusal of a key it does not offer (300 Hz). The signal at the end of a
// key-location series (800 Hz) and the key buffer's beep (2000 Hz) tell of no
// mistake and light nothing.
inline constexpr int kErrorToneMaxHz = 400;
constexpr bool IsErrorTone(int hz) { return hz > 0 && hz <= kErrorToneMaxHz; }

// The sign's colour: the PC's light red (CGA colour 12).
inline constexpr uint32_t kErrorSignRgb = 0xFF5555;

}  // namespace dk::raster
