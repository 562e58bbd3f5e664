// PLACEHOLDER until the drill screen is drawn.
#include "drills/screen.hpp"

namespace dk {
void EXECNAME() {}
void EXECTAB() {}
}  // namespace dk
