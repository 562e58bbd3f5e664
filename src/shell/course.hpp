// The entry points the menus call: the lesson page sequencer and the clock calibration.
#pragma once

namespace dk {

// Runs pages from PGNM until PGNM leaves 382..414.
void EXEC();
// Measures the polling speed over one minute timed by the learner; sets TMLOOP.
void CHKTIME();

}  // namespace dk
