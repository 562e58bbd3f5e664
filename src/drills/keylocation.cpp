// The key-location drill: three series of twenty trials. Each trial shows one key
// (its frame blinks on the keyboard at level 1, its legend blinks in a box at
// levels 2 and 3), reads one key and judges it by the character the key gives in
// the Latin layout. Each finished series gets a signal and its errors and success
// percentage in the results table. Also the random key choice RNDKB, which the
// sequence drill uses too.
#include "drills/keylocation.hpp"
#include "course/pascal.hpp"

#include <array>
#include <string_view>

#include "console/cp862.hpp"
#include "course/helpers.hpp"
#include "drills/keylog.hpp"
#include "drills/record.hpp"
#include "drills/screen.hpp"
#include "keyboard/diagram.hpp"
#include "machine/crt.hpp"
#include "machine/pc_keys.hpp"
#include "varbl.hpp"

namespace dk {

namespace {

constexpr int kSeries = 3;
constexpr int kTrials = 20;

// The instruction panel at (61,14)..(61,19): level 1, then levels 2 and 3.
constexpr std::array<std::string_view, 6> kPanelOneRow = {
    "   דיל דעונ ליגרתה"_cp, "5 לגרתמו לאמש/ןימי"_cp, "דיפקהל ךילע .םישקמ"_cp,
    " תועבצאב שומישה לע"_cp, "     ךלהמב תונוכנה"_cp, "           .לוגרתה"_cp,
};
constexpr std::array<std::string_view, 6> kPanelAllKeys = {
    "   לכל דעונ ליגרתה"_cp, " תא לגרתמו תועבצאה"_cp, "   דפקה .םישקמה לכ"_cp,
    kPanelOneRow[3],         kPanelOneRow[4],         kPanelOneRow[5],
};
static_assert([] {
  for (std::string_view r : kPanelOneRow)
    if (r.size() != 18) return false;
  for (std::string_view r : kPanelAllKeys)
    if (r.size() != 18) return false;
  return true;
}());

constexpr std::string_view kBlinkHint = "...בהבהמה שקמה לע שקה"_cp;
constexpr std::string_view kBoxTop = "╔═══╗"_cp;
constexpr std::string_view kBoxMid = "║   ║"_cp;
constexpr std::string_view kBoxBottom = "╚═══╝"_cp;
constexpr std::string_view kSpaceHint = "!!!חוורה שקמל הנווכה ,קיר עובירהשכ"_cp;
static_assert(kBlinkHint.size() == 21 && kSpaceHint.size() == 34);

constexpr std::string_view kBlanks16 = "                ";
constexpr std::string_view kBlanks40 = "                                        ";
constexpr std::string_view kBlanks70 =
    "                                                                      ";
static_assert(kBlanks16.size() == 16 && kBlanks40.size() == 40 && kBlanks70.size() == 70);

// The target box under the keyboard and the space-bar hint beside it, in the
// colour in force (red to show them, black to rub them out).
void TargetBoxAndHint() {
  WriteAt(50, 20, kBoxTop);
  WriteAt(50, 21, kBoxMid);
  WriteAt(50, 22, kBoxBottom);
  WriteAt(13, 21, kSpaceHint);
}

void SetUpScreen() {
  EXECNAME();
  EXECTAB();
  TextColor(14);
  KEYBOARD();
  if (EXECNUM != 3) {
    DONUMBERS();
    if (ENGHEB == 1)
      DOENGLETERS();
    else
      DOHEBLETERS();
  }
  TextColor(15);
  const auto& panel = EXECNUM == 1 ? kPanelOneRow : kPanelAllKeys;
  for (std::size_t r = 0; r < panel.size(); ++r) WriteAt(61, 14 + static_cast<int>(r), panel[r]);
  TextColor(14);
  WriteAt(59, 21, kBlinkHint);
  BAD = 0;
}

// Level 1: one key of the hand's half row, or the space bar, blinks red.
void ShowKeyTarget() {
  RNDKB();
  const bool right = SIDE == "R";
  MAKAS = static_cast<Integer>(MAKAS + (right ? 6 : 1));
  if ((right && MAKAS == 11) || (SIDE == "L" && MAKAS == 6))
    LINE = 5;
  else
    LINE = EXECLINE;
  TextColor(132);
  GOMAKAS();
}

// Levels 2 and 3: the legend of one of 41 keys blinks in the box; the 41st
// choice stands for the grave-accent key, which the keyboard does not draw.
void ShowLegendTarget() {
  TextColor(4);
  TargetBoxAndHint();
  TextColor(143);
  XX = static_cast<Integer>(Random(41) + 1);
  if (XX == 41) XX = 46;
  WriteAt(52, 21, ENGHEB == 1 ? LTRVEC[XX] : HLTRVEC[XX]);
}

// Judges the key in CH against the English legend of the target, whatever the
// language on the screen; the space bar is compared with a blank entry and so is
// always right. The key is logged with the target's key and English legend (a
// blank for the space bar's target).
void JudgeKey() {
  LTR = UpCase(CH);
  if (EXECNUM == 1)
    MAKASNUM = static_cast<Integer>((LINE - 1) * 10 + MAKAS);
  else
    MAKASNUM = XX;
  const bool space_target = EXECNUM == 1 && LINE == 5;
  const uint8_t target_key = space_target ? kSpaceKey : static_cast<uint8_t>(MAKASNUM);
  const uint8_t target_char = space_target ? uint8_t{' '} : LTRVEC[MAKASNUM].At(1);
  if (CH == ' ') MAKASNUM = 42;
  const char typed = static_cast<char>(LTR);
  const bool right = LTRVEC[MAKASNUM] == std::string_view(&typed, 1);
  KeyLogJudged(target_key, target_char, LTR, right);
  if (!right) {
    ERRSND();
    Inc(BAD);
  }
  if (EXECNUM == 1) {
    TextColor(14);
    GOMAKAS();
  }
}

// One trial; false when the learner left with Esc.
bool RunTrial() {
  GotoXY(3, 3);
  WriteInt(I);
  Write(' ');
  TextColor(0);
  WriteAt(35, 20, kBlanks16);
  WriteAt(20, 22, kBlanks40);
  if (EXECNUM == 1)
    ShowKeyTarget();
  else
    ShowLegendTarget();
  if (I == 1) KeyLogStart(false);  // the series' first key is timed from its target
  TextColor(14);
  WriteAt(5, 25, kEscHint);
  for (;;) {
    TextColor(143);
    GotoXY(58, 21);
    FUNKEY1();
    if (CH == key::kEsc) return false;
    if (CH != key::kEnter) break;
    ERRSND();  // Enter is refused and the same target stays
  }
  JudgeKey();
  return true;
}

// The signal and the result of series J; then the prompt for the next series, or
// after the third the clearing of rows 20 to 23. False when left with Esc. The
// result is recorded as soon as it is known, before the signal: a program
// stopped during the signal keeps it.
bool EndSeries() {
  TOTAL = static_cast<double>(kTrials - BAD) / 20.0 * 100.0;
  PRTOTAL = StrReal(TOTAL, 3, 0);
  RecordSeriesResult();
  ForTo(X, 1, 4, [] {
    Sound(800);
    Delay(100);
    NoSound();
  });
  TextColor(4);
  GotoXY(70, 6 + J);
  WriteInt(BAD);
  WriteAt(59, 6 + J, PRTOTAL);
  Write("% ");
  BAD = 0;
  if (J < kSeries) {
    TextColor(0);
    TargetBoxAndHint();
    GotoXY(35, 20);
    TextColor(132);
    WriteInt(J);
    Write(kEndOfExercise);
    GotoXY(20, 22);
    TextColor(14);
    Write(kNextPrompt);
    GotoXY(19, 22);
    FUNKEY();
    return CH != key::kEsc;
  }
  TextColor(0);
  for (X = 1; X <= 4; Inc(X)) WriteAt(10, 19 + X, kBlanks70);
  X = 4;
  return true;
}

}  // namespace

void RNDKB() {
  // With fewer than four values the three remembered ones may exclude them all;
  // then the draw is taken as it comes rather than drawn again for ever.
  bool any_allowed = false;
  for (int v = 0; v < RNDNUM && !any_allowed; ++v) any_allowed = v != KB1 && v != KB2 && v != KB3;
  do {
    MAKAS = static_cast<Integer>(Random(RNDNUM));
  } while (any_allowed && (MAKAS == KB1 || MAKAS == KB2 || MAKAS == KB3));
  KB3 = KB2;
  KB2 = KB1;
  KB1 = MAKAS;
}

void EXECPROC() {
  SetUpScreen();
  // Series J of kTrials trials I; Esc in a trial or at a series' end leaves.
  ForTo(J, 1, kSeries, [] { return ForTo(I, 1, kTrials, RunTrial) && EndSeries(); });
}

}  // namespace dk
