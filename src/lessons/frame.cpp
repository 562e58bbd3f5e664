// The text page frame and the navigation prompts. The frame is drawn whole when a
// chapter starts; later pages rewrite only the caption and draw into the text
// area (columns 2-79, rows 2-23), which the prompts clear when the page is left.
#include "lessons/frame.hpp"
#include "course/pascal.hpp"

#include <string_view>

#include "console/cp862.hpp"
#include "course/helpers.hpp"
#include "machine/crt.hpp"
#include "machine/pc_keys.hpp"
#include "varbl.hpp"

namespace dk {

namespace {

constexpr std::string_view kTitleBar =
    "                                     : קרפ    ║                   "_cp;
constexpr std::string_view kBlankBar =
    "                                                                  ";
constexpr std::string_view kPagePrompt =
    "║   ║  האיציל - End ║  םדוקה ףדל - PgUp ║ אבה ףדל - PgDn  ║  :שקה"_cp;
constexpr std::string_view kDrillPrompt =
    "║   ║  האיציל End   ליגרתה לע הרזחל PgUp   אבה ליגרתל PgDn   :שקה"_cp;
static_assert(kTitleBar.size() == 66 && kBlankBar.size() == 66);
static_assert(kPagePrompt.size() == 65 && kDrillPrompt.size() == 65);

constexpr char kShade = static_cast<char>(0xB0);

// Writes a prompt into the prompt bar and reads one key at its little box.
void Prompt(std::string_view text) {
  BLACK();
  REDBG();
  GotoXY(8, 24);
  Write(text);
  GotoXY(10, 24);
  FUNKEY();
}

void ShadeAt(int x, int y) {
  GotoXY(x, y);
  Write(kShade);
}

}  // namespace

void NORTXWND() { Window(1, 1, 80, 25); }

void CLNLASTLINE() {
  REDBG();
  GotoXY(8, 24);
  Write(kBlankBar);
  NORCLR();
}

void CLNTXWINDOW() {
  Window(SC, SL, EC, EL);
  NORCLR();
  ClrScr();
  NORTXWND();
  SC = 2;
  SL = 2;
  EC = 79;
  EL = 23;
}

void NEXTTXPAGE() {
  BLACK();
  REDBG();
  GotoXY(19, 1);
  Write(CPTNAME);
  NORCLR();
}

void NEWTXPAGE() {
  GotoXY(8, 1);
  REDBG();
  BLACK();
  Write(kTitleBar);
  CLNLASTLINE();
  YELOW();
  BLACKBG();
  for (I = 1; I <= 24; Inc(I)) {
    ShadeAt(1, I);
    ShadeAt(80, I);
  }
  for (I = 2; I <= 7; Inc(I)) {
    ShadeAt(I, 1);
    ShadeAt(I, 24);
  }
  for (I = 74; I <= 79; Inc(I)) {
    ShadeAt(I, 1);
    ShadeAt(I, 24);
  }
  I = 24;  // left at the last row of the side borders, whatever the column loops left
  NORCLR();
  NEXTTXPAGE();
}

void TXCONT() {
  Prompt(kPagePrompt);
  if (CH == '3' || CH == scan::kPgDn || CH == key::kEnter || CH == key::kSpace)
    Inc(PGNM);
  else if (CH == '9' || CH == scan::kPgUp)
    Dec(PGNM);
  else
    PGNM = 0;
  NORCLR();
  CLNTXWINDOW();
}

void EXECCONT() {
  Prompt(kDrillPrompt);
  if (CH == '3' || CH == scan::kPgDn)
    Inc(PGNM);
  else if (CH == '9' || CH == scan::kPgUp)
    ;  // the same drill again
  else
    PGNM = 0;
  NORCLR();
  CLNTXWINDOW();
}

}  // namespace dk
