// Colour procedures, key readers and the error tone. The colours and the key
// readers run at every typed key: they are kept with the rest of that path
// ([[gnu::hot]]: a key then touches a few pages of code, not dozens).
#include "course/helpers.hpp"

#include "course/pascal.hpp"
#include "machine/crt.hpp"
#include "machine/pc_keys.hpp"
#include "varbl.hpp"

namespace dk {

[[gnu::hot]] void RED() { TextColor(4); }
[[gnu::hot]] void REDBG() { TextBackground(4); }
[[gnu::hot]] void YELOW() { TextColor(14); }
[[gnu::hot]] void WHITE() { TextColor(15); }
[[gnu::hot]] void BLACK() { TextColor(0); }
[[gnu::hot]] void BLACKBG() { TextBackground(0); }
[[gnu::hot]] void NORCLR() {
  BLACKBG();
  WHITE();
}

[[gnu::hot]] void FUNKEY() {
  CH = ReadKey();
  if (CH == key::kEsc) SWOUT = 1;
  if (KeyPressed()) CH = ReadKey();
}

[[gnu::hot]] void FUNKEY1() {
  CH = ReadKey();
  if (KeyPressed()) CH = ReadKey();
}

void ERRSND() {
  X = 1;
  for (;;) {
    Sound(150);
    Delay(200);
    NoSound();
    if (X == 2) return;
    Inc(X);
  }
}

}  // namespace dk
