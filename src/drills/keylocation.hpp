// The key-location drill and the random key choice.
#pragma once

namespace dk {

// RNDKB: MAKAS := a draw from 0..RNDNUM-1 that differs from the last three (KB1..KB3).
void RNDKB();
// EXECPROC: the key-location drill at level EXECNUM (1, 2 or 3): series of twenty
// trials, each series scored in the results table; returns on Esc.
void EXECPROC();

}  // namespace dk
