// The clock calibration of the main menu's choice 4.
#pragma once

namespace dk {

// CHKTIME: counts idle key-wait passes over one minute timed by the learner between
// two keys and sets TMLOOP to the passes per second.
void CHKTIME();

}  // namespace dk
