// The keyboard picture: key boxes, legends in either layout, finger zones and names.
#pragma once

namespace dk {

void DOMAKAS();      // one key box with its bottom-left corner at (X1, Y1)
void SPCMKS();       // the space bar outline
void KEYBOARD();     // the forty boxes, then the space bar
void GOMAKAS();      // the box of key (LINE, MAKAS), or the space bar when LINE = 5
void DONUMBERS();    // digit legends
void DOENGLETERS();  // English letter legends of rows 2 to 4
void DOHEBLETERS();  // Hebrew letter legends of rows 2 to 4
void BORDER();       // finger zones and names
void MISG19X60();    // the frame line

}  // namespace dk
