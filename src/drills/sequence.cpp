// PLACEHOLDER until the sequence drill exists: no drill runs.
#include "drills/sequence.hpp"

namespace dk {
void PRC3KOT() {}
void EXECPROC3() {}
}  // namespace dk
