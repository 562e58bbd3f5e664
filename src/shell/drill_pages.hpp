// The drill pages, run by EXEC by the number in PGNM: each sets the drill's title
// and parameters, runs the key-location drill or the sequence drill and reads the
// after-drill prompt.
#pragma once

namespace dk {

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

}  // namespace dk
