// The sequence drill: random key sequences (kinds 1, 2) or practice lines (kind 3).
#pragma once

namespace dk {

void PRC3KOT();
void EXECPROC3();

}  // namespace dk
