// Page 414, text practice: asks for a practice file number, reads the file of the
// course language and runs the sequence drill on its lines, one exercise each.
#include "shell/practice_page.hpp"

#include <string>
#include <string_view>

#include "console/cp862.hpp"
#include "drills/practice.hpp"
#include "drills/sequence.hpp"
#include "lessons/frame.hpp"
#include "machine/crt.hpp"
#include "shell/menus.hpp"
#include "varbl.hpp"

namespace dk {

namespace {

constexpr std::string_view kHeading = "טסכט לוגרית"_cp;  // "text practice"
constexpr std::string_view kPrompt =
    "  (0-9):ליגרת רפסמ שקה"_cp;  // "press the exercise number (0-9):"
constexpr std::string_view kDrillTitle = "       טסכט לוגרית  "_cp;

}  // namespace

void PAGE414() {
  ClrScr();
  BTMENUSCR();
  TextColor(15);
  TextBackground(0);
  GotoXY(30, 10);
  Write(kHeading);
  GotoXY(15, 16);
  Write(kPrompt);
  do {
    do {
      GotoXY(15, 16);
      ST1 = std::string(1, static_cast<char>(ReadKey()));
      GotoXY(15, 16);
      Write(ST1.View());
    } while (!(ST1.At(1) >= '0' && ST1.At(1) <= '9'));
  } while (!LoadPracticeFile());  // then another number
  ClrScr();
  EXECNM = kDrillTitle;
  ISR = 1;
  EXECNUM = 3;
  EXECPROC3();
  EXECCONT();
  WRFRM = 0;
}

}  // namespace dk
