// The lesson text file BT.DAT: fixed records of a screen row and a line of text.
#pragma once

namespace dk {

// READTXDATA: shows records J..K of TXTFILE5, each at column 5 of its row, in colour TC; then TC
// := 15.
void READTXDATA();

}  // namespace dk
