// Page 414, text practice.
#pragma once

namespace dk {

// PAGE414: asks for the digit of a practice file until one can be read, then runs
// the sequence drill on its lines, one exercise each, and the drill prompt.
void PAGE414();

}  // namespace dk
