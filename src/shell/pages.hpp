// The pages of the course, run by EXEC by the number in PGNM.
#pragma once

namespace dk {

// Text pages.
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
// Drill pages.
void PAGE391();
void PAGE392();
void PAGE393();
void PAGE394();
void PAGE395();
void PAGE396();
void PAGE397();
void PAGE398();
void PAGE400();
void PAGE402();
void PAGE404();
void PAGE405();
void PAGE406();
void PAGE407();
void PAGE408();
void PAGE409();
void PAGE410();
void PAGE411();
void PAGE413();
// Text practice from a practice file.
void PAGE414();

}  // namespace dk
