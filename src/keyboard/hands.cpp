// PLACEHOLDER until the hands picture is drawn.
#include "keyboard/hands.hpp"

namespace dk {
void DOHANDS() {}
void FINGNAMES() {}
}  // namespace dk
