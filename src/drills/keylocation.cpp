// PLACEHOLDER until the key-location drill exists: no drill runs.
#include "drills/keylocation.hpp"

#include "console/crt.hpp"
#include "varbl.hpp"

namespace dk {
void RNDKB() { MAKAS = static_cast<Integer>(Random(RNDNUM)); }
void EXECPROC() {}
}  // namespace dk
