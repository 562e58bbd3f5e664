// PLACEHOLDER text practice page: goes straight to the drill prompt.
#include "lessons/frame.hpp"
#include "shell/pages.hpp"

namespace dk {
void PAGE414() { EXECCONT(); }
}  // namespace dk
