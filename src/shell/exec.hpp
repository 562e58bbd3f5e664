// The lesson page sequencer the menus call.
#pragma once

namespace dk {

// EXEC: runs the page whose number PGNM holds, again and again, until PGNM leaves
// 382..414.
void EXEC();

}  // namespace dk
