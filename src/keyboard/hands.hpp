// The hands picture and the finger names.
#pragma once

namespace dk {

void DOHANDS();    // the two hands from row Y
void FINGNAMES();  // the finger names

}  // namespace dk
