// The keyboard model: forty keys in four rows of ten plus the space bar, and the
// English and Hebrew legend of every key in LTRVEC and HLTRVEC.
#pragma once

namespace dk {

// Fills LTRVEC and HLTRVEC; uses the shared counter I and leaves it at 9.
void FillLegendVectors();

}  // namespace dk
