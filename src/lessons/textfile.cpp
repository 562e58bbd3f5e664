// READTXDATA: lesson records written at column 5 of their rows.
#include "lessons/textfile.hpp"

#include <cstdint>

#include "machine/crt.hpp"
#include "varbl.hpp"

namespace dk {

void READTXDATA() {
  TextColor(TC);
  const Integer last = K;
  for (Integer rec = J; rec <= last; rec = static_cast<Integer>(rec + 1)) {
    I = rec;
    uint8_t raw[TXT5::kSize] = {};
    Seek(TXTFILE5, I);
    Read(TXTFILE5, raw);
    // After a failed read the record keeps what it held; the pending error
    // keeps the line from showing anyway.
    if (!IOResultPending()) TXTREC5 = TXT5::FromBytes(raw);
    GotoXY(5, TXTREC5.LN & 0xFF);
    Write(TXTREC5.TX);
    if (rec == last) break;  // K may be the largest integer
  }
  TC = 15;
}

}  // namespace dk
