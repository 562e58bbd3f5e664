// Colour procedures, key readers and the error tone.
#include "course/helpers.hpp"

#include "course/pascal.hpp"
#include "machine/crt.hpp"
#include "machine/pc_keys.hpp"
#include "varbl.hpp"

namespace dk {

// Wraps the CRT calls for colour, keys and sound, handing results back through the shared globals
// CH, SWOUT and X.
void RED() { TextColor(4); }
void REDBG() { TextBackground(4); }
void YELOW() { TextColor(14); }
void WHITE() { TextColor(15); }
void BLACK() { TextColor(0); }
void BLACKBG() { TextBackground(0); }
void NORCLR() {
  BLACKBG();
  WHITE();
}

void FUNKEY() {
  CH = ReadKey();
  // Must come before the second read, which may overwrite CH; SWOUT is not cleared here.
  if (CH == key::kEsc) SWOUT = 1;
  if (KeyPressed()) CH = ReadKey();
}

void FUNKEY1() {
  CH = ReadKey();
  if (KeyPressed()) CH = ReadKey();
}

void ERRSND() {
  X = 1;
  for (;;) {
    Sound(150);
    Delay(200);
    NoSound();
    // Tested before Inc, so X ends at 2, not 3.
    if (X == 2) return;
    Inc(X);
  }
}

}  // namespace dk
