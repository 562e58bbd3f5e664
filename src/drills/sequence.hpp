// The sequence drill: random key sequences (kinds 1, 2) or practice lines (kind 3).
#pragma once

namespace dk {

// PRC3KOT: the fixed part of the drill screen, the title box with EXECNM and the
// empty results table; EXECSTR := empty, LINE := 3.
void PRC3KOT();
// EXECPROC3: the sequence drill of kind EXECNUM: IRN timed exercises, four boxes a
// screen, each with its results row; returns on Esc or after the last exercise.
void EXECPROC3();

}  // namespace dk
