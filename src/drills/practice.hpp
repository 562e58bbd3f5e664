// Text practice: the page that asks for a practice file and types its lines.
#pragma once

namespace dk {

// PAGE414: asks for the digit of a practice file, reads its lines into VE or VH and
// runs the sequence drill on them.
void PAGE414();

}  // namespace dk
