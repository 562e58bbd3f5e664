// Start-up, the main menu and the language menu.
#pragma once

namespace dk {

// Start-up and the menu loop; returns the exit code (0 after 9 at a menu).
// A run-time error stop leaves as ProgramStop.
int RunProgram();

// BTMENUSCR: clears the screen in the current attribute and draws the menu background;
// leaves white on red.
void BTMENUSCR();

}  // namespace dk
