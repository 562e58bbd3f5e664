// The drill pages, run by EXEC by the number in PGNM: each sets the drill's title
// and parameters, runs the key-location drill or the sequence drill and reads the
// after-drill prompt EXECCONT.
#pragma once

namespace dk {

// Key location, level 1: one half of one keyboard row and the space bar.
void PAGE391();  // right hand, home row (H J K L ;)
void PAGE392();  // right hand, upper letter row (Y U I O P)
void PAGE393();  // right hand, digits (6 7 8 9 0)
void PAGE394();  // right hand, lower letter row (N M , . /)
void PAGE395();  // left hand, home row (A S D F G)
void PAGE396();  // left hand, upper letter row (Q W E R T)
void PAGE397();  // left hand, digits (1 2 3 4 5)
void PAGE398();  // left hand, lower letter row (Z X C V B); ends the run
// Key location, all keys.
void PAGE400();  // level 2, legends on the keyboard; the next page only rewrites the caption
void PAGE402();  // level 3, no legends; ends the run
// Sequence practice, level 1: one half row and the space bar.
void PAGE404();  // right hand, home row
void PAGE405();  // left hand, home row
void PAGE406();  // right hand, upper letter row
void PAGE407();  // left hand, upper letter row
void PAGE408();  // right hand, digits
void PAGE409();  // left hand, digits
void PAGE410();  // right hand, lower letter row
void PAGE411();  // left hand, lower letter row; ends the run
// Sequence practice, level 2.
void PAGE413();  // all keys, the space and the grave accent; ends the run

}  // namespace dk
