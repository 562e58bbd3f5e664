// PLACEHOLDER until the keyboard picture is drawn: every procedure draws nothing.
#include "keyboard/diagram.hpp"

namespace dk {
void DOMAKAS() {}
void SPCMKS() {}
void KEYBOARD() {}
void GOMAKAS() {}
void DONUMBERS() {}
void DOENGLETERS() {}
void DOHEBLETERS() {}
void BORDER() {}
void MISG19X60() {}
}  // namespace dk
