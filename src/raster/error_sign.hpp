// The red sign that the window and the page show around the screen while a wrong
// key's tone sounds, for a learner who has the sound off. The 80x25 screen stays as
// it is: the sign is the margin around it, or a thin line along the window's edge
// where there is no margin.
#pragma once

#include <cstdint>

namespace dk::raster {

// It shows while the course's tone is a wrong key's (machine/error_tone.hpp).

// The sign's colour: the PC's light red (CGA colour 12).
inline constexpr uint32_t kErrorSignRgb = 0xFF5555;

}  // namespace dk::raster
