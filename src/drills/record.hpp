// The results of the drills handed to the results store (machine/results.hpp),
// each read from the shared variables right after its row is written.
#pragma once

namespace dk {

// The key-location series J just written in the results table (BAD errors of
// 20 trials, TOTAL percent).
void RecordSeriesResult();
// The sequence or text-practice exercise J just written (NUM keys, BAD errors,
// TOTAL percent, ZMAN seconds).
void RecordExerciseResult();

}  // namespace dk
