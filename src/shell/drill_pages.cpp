// The drill pages: each keeps the chapter caption, blanks the prompt bar, sets the
// drill's title and parameters, runs the key-location drill or the sequence drill
// and ends with the drill prompt. The last drill page of a chapter ends the run
// whatever the prompt read.
#include <string_view>

#include "console/cp862.hpp"
#include "drills/keylocation.hpp"
#include "drills/sequence.hpp"
#include "lessons/frame.hpp"
#include "shell/drill_pages.hpp"
#include "varbl.hpp"

namespace dk {

namespace {

// One drill page. A zero line, side or range leaves that parameter as it is:
// the all-keys drills do not read them.
struct DrillPage {
  std::string_view english;  // title when ENGHEB = 1
  std::string_view hebrew;   // title otherwise
  Integer kind;              // EXECNUM
  Integer line;              // EXECLINE
  char side;                 // SIDE
  Integer range;             // RNDNUM
  void (*drill)();
};

void RunDrillPage(const DrillPage& p) {
  NEXTTXPAGE();
  CLNLASTLINE();
  EXECNM = ENGHEB == 1 ? p.english : p.hebrew;
  EXECNUM = p.kind;
  if (p.line != 0) EXECLINE = p.line;
  if (p.range != 0) RNDNUM = p.range;
  if (p.side != 0) SIDE = std::string_view(&p.side, 1);
  p.drill();
  EXECCONT();
}

// Key location on one half row and the space bar.
constexpr DrillPage kPage391{"חוור שקמ + H J K L : :םישקמה לוגרת"_cp,
                             "חוור שקמ + י ח ל ך ף :םישקמה לוגרת"_cp,
                             1,
                             3,
                             'R',
                             6,
                             EXECPROC};
constexpr DrillPage kPage392{"חוור שקמ + Y U I O P :םישקמה לוגרת"_cp,
                             "חוור שקמ + ט ו ן ם פ :םישקמה לוגרת"_cp,
                             1,
                             2,
                             'R',
                             6,
                             EXECPROC};
constexpr DrillPage kPage393{"חוור שקמ + 6 7 8 9 0 :םישקמה לוגרת"_cp,
                             "חוור שקמ + 6 7 8 9 0 :םישקמה לוגרת"_cp,
                             1,
                             1,
                             'R',
                             6,
                             EXECPROC};
constexpr DrillPage kPage394{"חוור שקמ + N M , . / :םישקמה לוגרת"_cp,
                             "חוור שקמ + מ צ ת ץ . :םישקמה לוגרת"_cp,
                             1,
                             4,
                             'R',
                             6,
                             EXECPROC};
constexpr DrillPage kPage395{"חוור שקמ + A S D F G :םישקמה לוגרת"_cp,
                             "חוור שקמ + ש ד ג כ ע :םישקמה לוגרת"_cp,
                             1,
                             3,
                             'L',
                             6,
                             EXECPROC};
constexpr DrillPage kPage396{"חוור שקמ + Q W E R T :םישקמה לוגרת"_cp,
                             "חוור שקמ + / ` ק ר א :םישקמה לוגרת"_cp,
                             1,
                             2,
                             'L',
                             6,
                             EXECPROC};
constexpr DrillPage kPage397{"חוור שקמ + 1 2 3 4 5 :םישקמה לוגרת"_cp,
                             "חוור שקמ + 1 2 3 4 5 :םישקמה לוגרת"_cp,
                             1,
                             1,
                             'L',
                             6,
                             EXECPROC};
constexpr DrillPage kPage398{"חוור שקמ + Z X C V B :םישקמה לוגרת"_cp,
                             "חוור שקמ + ז ס ב ה נ :םישקמה לוגרת"_cp,
                             1,
                             4,
                             'L',
                             6,
                             EXECPROC};

// Key location on all keys: with legends (400) and without (402).
constexpr std::string_view kAllKeys = "        םישקמה  לכ  לוגרת"_cp;
constexpr DrillPage kPage400{kAllKeys, kAllKeys, 2, 0, 0, 0, EXECPROC};
constexpr DrillPage kPage402{kAllKeys, kAllKeys, 3, 0, 0, 0, EXECPROC};

// Sequences on one half row and the space bar.
constexpr DrillPage kPage404{
    "חוור שקמ + H J K L :"_cp, "חוור שקמ + י ח ל ך ף"_cp, 1, 3, 'R', 6, EXECPROC3};
constexpr DrillPage kPage405{
    "חוור שקמ + A S D F G"_cp, "חוור שקמ + ש ד ג כ ע"_cp, 1, 3, 'L', 6, EXECPROC3};
constexpr DrillPage kPage406{
    "חוור שקמ + Y U I O P"_cp, "חוור שקמ + ט ו ן ם פ"_cp, 1, 2, 'R', 6, EXECPROC3};
constexpr DrillPage kPage407{
    "חוור שקמ + Q W E R T"_cp, "חוור שקמ + / ` ק ר א"_cp, 1, 2, 'L', 6, EXECPROC3};
constexpr DrillPage kPage408{
    "חוור שקמ + 6 7 8 9 0"_cp, "חוור שקמ + 6 7 8 9 0"_cp, 1, 1, 'R', 6, EXECPROC3};
constexpr DrillPage kPage409{
    "חוור שקמ + 1 2 3 4 5"_cp, "חוור שקמ + 1 2 3 4 5"_cp, 1, 1, 'L', 6, EXECPROC3};
constexpr DrillPage kPage410{
    "חוור שקמ + N M , . /"_cp, "חוור שקמ + מ צ ת ץ ."_cp, 1, 4, 'R', 6, EXECPROC3};
constexpr DrillPage kPage411{
    "חוור שקמ + Z X C V B"_cp, "חוור שקמ + ז ס ב ה נ"_cp, 1, 4, 'L', 6, EXECPROC3};

// Sequences on the whole keyboard.
constexpr std::string_view kWholeKeyboard = "             חולה לכ"_cp;
constexpr DrillPage kPage413{kWholeKeyboard, kWholeKeyboard, 2, 0, 0, 44, EXECPROC3};

constexpr bool TitlesFit(const DrillPage& p, std::size_t len) {
  return p.english.size() == len && p.hebrew.size() == len;
}
static_assert(TitlesFit(kPage391, 34) && TitlesFit(kPage392, 34) && TitlesFit(kPage393, 34) &&
              TitlesFit(kPage394, 34) && TitlesFit(kPage395, 34) && TitlesFit(kPage396, 34) &&
              TitlesFit(kPage397, 34) && TitlesFit(kPage398, 34));
static_assert(TitlesFit(kPage400, 25) && TitlesFit(kPage402, 25));
static_assert(TitlesFit(kPage404, 20) && TitlesFit(kPage405, 20) && TitlesFit(kPage406, 20) &&
              TitlesFit(kPage407, 20) && TitlesFit(kPage408, 20) && TitlesFit(kPage409, 20) &&
              TitlesFit(kPage410, 20) && TitlesFit(kPage411, 20) && TitlesFit(kPage413, 20));

// The last drill of a chapter ends the run, whatever the prompt decided.
void EndOfChapter() { PGNM = 0; }

}  // namespace

void PAGE391() { RunDrillPage(kPage391); }
void PAGE392() { RunDrillPage(kPage392); }
void PAGE393() { RunDrillPage(kPage393); }
void PAGE394() { RunDrillPage(kPage394); }
void PAGE395() { RunDrillPage(kPage395); }
void PAGE396() { RunDrillPage(kPage396); }
void PAGE397() { RunDrillPage(kPage397); }
void PAGE398() {
  RunDrillPage(kPage398);
  EndOfChapter();
}
void PAGE400() {
  RunDrillPage(kPage400);
  WRFRM = 0;  // page 401 then rewrites only the caption over the frame left standing
}
void PAGE402() {
  RunDrillPage(kPage402);
  EndOfChapter();
}
void PAGE404() { RunDrillPage(kPage404); }
void PAGE405() { RunDrillPage(kPage405); }
void PAGE406() { RunDrillPage(kPage406); }
void PAGE407() { RunDrillPage(kPage407); }
void PAGE408() { RunDrillPage(kPage408); }
void PAGE409() { RunDrillPage(kPage409); }
void PAGE410() { RunDrillPage(kPage410); }
void PAGE411() {
  RunDrillPage(kPage411);
  EndOfChapter();
}
void PAGE413() {
  RunDrillPage(kPage413);
  EndOfChapter();
}

}  // namespace dk
