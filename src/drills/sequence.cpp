// The sequence drill: exercises of random key sequences (kinds 1 and 2) or of
// practice lines (kind 3), typed without echo and timed. Each exercise shows its
// typing rate, time, success percentage, errors and length in the results table;
// four exercise boxes fill a screen.
#include "drills/sequence.hpp"
#include "course/pascal.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "console/cp862.hpp"
#include "course/helpers.hpp"
#include "drills/keylocation.hpp"
#include "drills/keylog.hpp"
#include "drills/record.hpp"
#include "drills/screen.hpp"
#include "keyboard/model.hpp"
#include "lessons/frame.hpp"
#include "machine/crt.hpp"
#include "machine/pc_keys.hpp"
#include "varbl.hpp"

namespace dk {

namespace {

constexpr std::string_view kBoxTop = "╔═══════════════════════════════════════════╗"_cp;
constexpr std::string_view kBoxSide = "║                                           ║"_cp;
constexpr std::string_view kBoxBottom = "╚═══════════════════════════════════════════╝"_cp;
constexpr std::string_view kTitleText =
    "  :תויתואה םע ףצר לוגרת"_cp;  // "sequence practice with the letters:"
// Column headings of the results table, rows 3 to 6 from column 48.
constexpr std::array<std::string_view, 4> kHeadings = {
    "  בצק   ןמז   זוחא   כ\"הס  כ\"הס"_cp,
    "הדלקה לוגרת  החלצה תואיגש םישקמ"_cp,
    "םישקמ  `נשב  כ\"הס)             "_cp,
    " הקדל        (ןוכנ             "_cp,
};

// Where the sequences come from when not from the kind's own rule.
SequenceSupplier g_supplier;

// Code page 862 bytes the drill draws.
constexpr char kPointer = 30;                       // ▲ under the character to type
constexpr char kDoneMark = static_cast<char>(178);  // ▓ over a character done
constexpr char kHLine = static_cast<char>(196);     // ─
constexpr char kVLine = static_cast<char>(179);     // │

// The inner vertical lines of the results table.
constexpr std::array<int, 4> kInnerColumns = {53, 59, 66, 73};
// Practice lines VE/VH hold entries 1..kPracticeLines.
constexpr int kPracticeLines = static_cast<int>(VE.size()) - 1;

void IntAt(int x, int y, long v) {
  GotoXY(x, y);
  WriteInt(v);
}

// The legend of key number n in the course language (Hebrew for any ENGHEB but 1).
std::string_view Legend(int n) {
  if (n < 1 || n >= static_cast<int>(LTRVEC.size())) return " ";  // no such key
  return ENGHEB == 1 ? LTRVEC[n].View() : HLTRVEC[n].View();
}

// Practice line n of the course language; lines beyond the table are empty.
std::string_view PracticeLine(int n) {
  if (n < 1 || n > kPracticeLines) return {};
  return ENGHEB == 1 ? VE[n].View() : VH[n].View();
}

// An empty practice line has nothing to type: it is passed over and counted as
// done, so the drill neither waits on it nor divides by its length. True when a
// line to type remains among the IRN lines.
bool SkipEmptyLines(int& done) {
  while (done < IRN && PracticeLine(ISR).empty()) {
    ++ISR;
    ++done;
  }
  return done < IRN;
}

// Leaving the drill: the whole screen cleared, the escape latch down.
void LeaveDrill() {
  ClrScr();
  SWOUT = 0;
}

// The exercise box at rows LINE..LINE+3 (LINE moves on to the next box first).
void DrawBox() {
  TextColor(0);
  WriteAt(7, 22, std::string(40, ' '));
  WriteAt(7, 23, std::string(40, ' '));
  WHITE();
  Inc(LINE, 4);
  WriteAt(2, LINE, kBoxTop);
  WriteAt(2, LINE + 1, kBoxSide);
  WriteAt(2, LINE + 2, kBoxSide);
  WriteAt(2, LINE + 3, kBoxBottom);
  WriteAt(3, LINE + 1, std::string(43, ' '));
  WriteAt(3, LINE + 2, std::string(43, ' '));
}

// EXECSTR, NUM and XX for the exercise: the installed supplier's next sequence,
// else a random sequence of the kind's keys, or the next practice line (kind 3)
// without its 42nd character.
void MakeSequence() {
  EXECSTR = "";
  if (g_supplier.next) {
    EXECSTR = g_supplier.next();
    NUM = static_cast<Integer>(EXECSTR.Length());
    XX = NUM;
    return;
  }
  if (EXECNUM == 3) {
    EXECSTR = PracticeLine(ISR);
    NUM = static_cast<Integer>(EXECSTR.Length());
    XX = NUM;
    Inc(ISR);
    return;
  }
  NUM = static_cast<Integer>(Random(20) + 21);
  XX = NUM;
  std::string seq;
  for (I = 1; I <= NUM; Inc(I)) {
    RNDKB();
    if (EXECNUM == 1) {
      MAKAS = static_cast<Integer>(MAKAS + (SIDE == "R" ? 6 : 1));
      if ((SIDE == "L" && MAKAS == 6) || (SIDE == "R" && MAKAS == 11)) {
        EXECLTR = " ";
      } else {
        MAKASNUM = static_cast<Integer>((EXECLINE - 1) * 10 + MAKAS);
        EXECLTR = Legend(MAKASNUM);
      }
    } else {
      MAKASNUM = (MAKAS == 0 || MAKAS > 41) ? Integer{46} : MAKAS;
      EXECLTR = Legend(MAKASNUM);
    }
    seq += EXECLTR.View();
    EXECSTR = seq;
  }
}

// The sequence in yellow (English from column 4, Hebrew ending at column 44) and
// the red pointer under the first character to type.
void ShowSequence() {
  YELOW();
  if (ENGHEB == 1) {
    WriteAt(4, LINE + 1, EXECSTR.View());
    RED();
    PTR = 4;
  } else {
    WriteAt(45 - XX, LINE + 1, EXECSTR.View());
    RED();
    PTR = 44;
  }
  WriteAt(PTR, LINE + 2, kPointer);
  NORCLR();
}

// The character above the pointer is done: its mark in `mark_colour`, and the
// pointer one column on in the typing direction.
void MarkDone(int mark_colour) {
  Dec(XX);
  BLACK();
  WriteAt(PTR, LINE + 2, kPointer);
  TextColor(mark_colour);
  WriteAt(PTR, LINE + 1, kDoneMark);
  PTR = static_cast<Integer>(ENGHEB == 1 ? PTR + 1 : PTR - 1);
  RED();
  WriteAt(PTR, LINE + 2, kPointer);
}

void RightKey() {
  MONET = 0;
  MarkDone(4);
}

// The error tone; the fourth wrong key in a row gives the character up.
void WrongKey() {
  ERRSND();
  Inc(BAD);
  Inc(MONET);
  if (MONET > 3) {
    MarkDone(15);
    MONET = 0;
  }
}

// Judges CH against the character above the pointer. English compares both in
// upper case; Hebrew first translates the key to the Hebrew character of the same
// key and compares exactly. Any other language judges nothing. Each judged key
// is logged with the two characters compared, before its tone.
void JudgeKey() {
  if (ENGHEB == 1) {
    CH = UpCase(CH);
    STX1 = EXECSTR.View().substr(static_cast<std::size_t>(PTR - 4), 1);
    CHC = UpCase(STX1.At(1));
    const bool right = CH == CHC;
    KeyLogJudged(kNoKey, CHC, CH, right);
    if (right)
      RightKey();
    else
      WrongKey();
  } else if (ENGHEB == 2) {
    CH = UpCase(CH);
    CHL = HebrewOfKey(CH);
    const uint8_t expected = EXECSTR.At(XX);
    const bool right = CHL == expected;
    KeyLogJudged(kNoKey, expected, CHL, right);
    if (right)
      RightKey();
    else
      WrongKey();
  }
}

// The key wait of one exercise; false when the drill is to be left (Esc, or the
// escape latch already up). TIME counts the idle passes of 20 ms each while a
// key is awaited.
bool TypeSequence() {
  while (XX > 0) {
    if (SWOUT == 1) return false;
    GotoXY(2, 5);
    TIME = TIME + static_cast<double>(CountedKeyWait(kKeyWaitPassesPerMinute));
    CH = ReadKey();
    if (CH == key::kEsc) {
      SWOUT = 1;
      return false;
    }
    JudgeKey();
  }
  return true;
}

// The exercise's time in whole seconds: the clock's difference in minutes and
// seconds, or when the clock shows no change the idle passes over TMLOOP rounded
// (held within the integer's range).
Integer ExerciseSeconds() {
  if (C2 != C1) {
    int z = static_cast<int>(C2) - static_cast<int>(C1);
    if (C2 < C1) z += 3600;
    return static_cast<Integer>(z);
  }
  // Rounded half away from zero (as std::round) without the maths library, which
  // the program then does not load at all; TIME is never negative.
  if (!(TIME < 32767.0)) return Integer{32767};
  if (TIME <= 0.0) return Integer{0};
  auto whole = static_cast<int>(TIME);
  if (TIME - whole >= 0.5) ++whole;
  return static_cast<Integer>(whole);
}

// Results of exercise J on row LINE+2, the end-of-exercise message and the prompt.
// The result is recorded as soon as its figures are known, before they are drawn.
void WriteResults() {
  WHITE();
  TIME = TIME / TMLOOP;
  GetTime(H, M, S, S1);
  C2 = static_cast<Word>(60 * M + S);
  ZMAN = ExerciseSeconds();
  TOTAL = static_cast<double>(NUM - BAD) / static_cast<double>(NUM) * 100.0;
  // Below -99 the percentage takes four characters: it is written whole (the
  // cell has room up to the grid line), though PRTOTAL keeps only three.
  std::string percent = StrReal(TOTAL, 3, 0);
  PRTOTAL = percent;
  RecordExerciseResult();
  const int row = LINE + 2;
  IntAt(75, row, NUM);
  IntAt(69, row, BAD);
  WriteAt(61, row, percent);
  Write('%');
  IntAt(55, row, ZMAN);
  // A time of 0 seconds has no rate.
  if (ZMAN > 0)
    IntAt(49, row, 60 * NUM / ZMAN);
  else
    WriteAt(49, row, "-");
  TextColor(132);
  WriteAt(7, 22, std::string(20, ' '));
  WriteInt(J);
  Write(kEndOfExercise);
  TextColor(14);
  WriteAt(7, 23, kNextPrompt);
}

}  // namespace

void SetSequenceSupplier(SequenceSupplier supplier) { g_supplier = std::move(supplier); }

bool SequencesSupplied() { return static_cast<bool>(g_supplier.next); }

void PRC3KOT() {
  Window(2, 2, 46, 4);
  REDBG();
  ClrScr();
  NORTXWND();
  BLACK();
  WriteAt(2, 2, kBoxTop);
  WriteAt(2, 3, kBoxSide);
  WriteAt(3, 3, EXECNM.View());
  Write(g_supplier.next ? g_supplier.title_text : kTitleText);
  WriteAt(2, 4, kBoxBottom);
  NORCLR();
  RED();
  for (int k = 0; k < 4; ++k) WriteAt(48, 3 + k, kHeadings[k]);
  WHITE();
  WriteAt(47, 2, static_cast<char>(218));  // ┌
  WriteAt(48, 2, std::string(31, kHLine));
  for (int c : kInnerColumns) WriteAt(c, 2, static_cast<char>(194));  // ┬
  WriteAt(48, 7, std::string(31, kHLine));
  WriteAt(79, 2, static_cast<char>(191));  // ┐
  for (int r = 3; r <= 22; ++r) {
    WriteAt(47, r, kVLine);
    for (int c : kInnerColumns) WriteAt(c, r, kVLine);
    WriteAt(79, r, kVLine);
  }
  WriteAt(47, 7, static_cast<char>(195));                             // ├
  WriteAt(79, 7, static_cast<char>(180));                             // ┤
  for (int c : kInnerColumns) WriteAt(c, 7, static_cast<char>(197));  // ┼
  WriteAt(48, 23, std::string(31, kHLine));
  WriteAt(47, 23, static_cast<char>(192));                             // └
  WriteAt(79, 23, static_cast<char>(217));                             // ┘
  for (int c : kInnerColumns) WriteAt(c, 23, static_cast<char>(193));  // ┴
  EXECSTR = "";
  NORCLR();
  LINE = 3;
}

void EXECPROC3() {
  WriteAt(5, 25, kEscHint);
  int EXECCNT = 0;
  PRC3KOT();
  J = 1;
  if (EXECNUM == 3 && !SkipEmptyLines(EXECCNT)) {
    LeaveDrill();
    return;
  }
  for (;;) {
    DrawBox();
    MakeSequence();
    ShowSequence();
    KeyLogStart(ENGHEB == 2);
    TIME = 0;
    BAD = 0;
    MONET = 0;
    GetTime(H, M, S, S1);
    C1 = static_cast<Word>(60 * M + S);
    if (!TypeSequence()) break;
    WriteResults();
    ++EXECCNT;
    if (EXECNUM == 3) SkipEmptyLines(EXECCNT);
    if (EXECCNT >= IRN) {
      ReadKey();  // the final wait: any key, Esc included
      break;
    }
    GotoXY(6, 23);
    FUNKEY();
    if (CH == key::kEsc) break;
    if (J == 4) {
      ClrScr();
      PRC3KOT();
      J = 1;
    } else {
      Inc(J);
    }
  }
  LeaveDrill();
}

}  // namespace dk
