// The text page frame (border, title bar with the chapter caption, prompt bar)
// and the two navigation prompts.
#pragma once

namespace dk {

void NORTXWND();     // the whole screen becomes the window
void CLNLASTLINE();  // blanks the prompt bar
void CLNTXWINDOW();  // clears SC, SL, EC, EL to black and restores the defaults
void NEXTTXPAGE();   // rewrites the caption CPTNAME
void NEWTXPAGE();    // draws the whole frame and the caption
void TXCONT();       // page prompt: next, previous or leave
void EXECCONT();     // drill prompt: next, repeat or leave

}  // namespace dk
