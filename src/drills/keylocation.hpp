// The key-location drill and the random key choice.
#pragma once

namespace dk {

// MAKAS := a draw from 0..RNDNUM-1 that differs from the last three (KB1..KB3).
void RNDKB();
// The key-location drill at level EXECNUM (1, 2 or 3).
void EXECPROC();

}  // namespace dk
