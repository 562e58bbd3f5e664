// The text pages of the introduction and the chapters, run by EXEC by the number
// in PGNM: lesson records in the frame, some with the keyboard or the hands.
#pragma once

namespace dk {

void PAGE382();
void PAGE383();
void PAGE384();
void PAGE385();
void PAGE386();
void PAGE387();
void PAGE388();
void PAGE389();
void PAGE390();
void PAGE399();
void PAGE401();
void PAGE403();
void PAGE412();

}  // namespace dk
