// The results of the drills handed to the results store (machine/results.hpp),
// each read from the shared variables as soon as its figures are known, before
// its row is drawn, with the keys the drill judged (drills/keylog.hpp).
#pragma once

namespace dk {

// The key-location series J just finished (BAD errors of 20 trials, TOTAL
// percent).
void RecordSeriesResult();
// The sequence or text-practice exercise J just finished (NUM keys, BAD errors,
// TOTAL percent, ZMAN seconds).
void RecordExerciseResult();

}  // namespace dk
