// The clock calibration.
#include "console/crt.hpp"
#include "shell/course.hpp"
#include "varbl.hpp"

namespace dk {

// The calibration screen comes with the drills; until then it returns at once.
void CHKTIME() {}

}  // namespace dk
