// The text pages of the course: the introduction (382-389) and the first page of
// each practice chapter (390, 399, 401, 403, 412). Each page draws into the frame,
// shows a run of lesson records, sometimes a keyboard or hands picture, and ends
// with the page prompt, which leaves the next page number in PGNM.
#include <array>
#include <string_view>

#include "console/cp862.hpp"
#include "course/helpers.hpp"
#include "keyboard/diagram.hpp"
#include "keyboard/hands.hpp"
#include "lessons/frame.hpp"
#include "lessons/textfile.hpp"
#include "machine/crt.hpp"
#include "shell/text_pages.hpp"
#include "varbl.hpp"

namespace dk {

namespace {

// Lesson records first..last in the colour TC holds.
void Text(int first, int last) {
  J = static_cast<Integer>(first);
  K = static_cast<Integer>(last);
  READTXDATA();
}

// Lesson records first..last in the given colour.
void Text(int first, int last, int colour) {
  TC = static_cast<Integer>(colour);
  Text(first, last);
}

// A heading: red on the black of the text area.
void Heading(int x, int y, std::string_view text) {
  RED();
  GotoXY(x, y);
  Write(text);
}

// The frame of a chapter's first page: whole when the chapter starts from the
// menu, only the caption when the page before left the frame standing.
void ChapterFrame(std::string_view caption) {
  CPTNAME = caption;
  if (WRFRM == 1)
    NEWTXPAGE();
  else
    NEXTTXPAGE();
}

// The keyboard picture of pages 387 and 388: frame line, white key boxes, digit
// and English legends in yellow on black (whatever the practice language).
void LessonKeyboard() {
  MISG19X60();
  KEYBOARD();
  BGC = 0;
  TXC = 14;
  DONUMBERS();
  DOENGLETERS();
}

struct Label {
  int x, y;
  std::string_view text;
};

// Page 387: the name of each finger ...
constexpr std::array<Label, 9> kFingerLabels = {{
    {20, 20, ":לאמש  עבצא"_cp},
    {20, 21, ":לאמש   המא"_cp},
    {20, 22, ":לאמש הצימק"_cp},
    {20, 23, ":לאמש   תרז"_cp},
    {62, 20, ":ןימי  עבצא"_cp},
    {62, 21, ":ןימי   המא"_cp},
    {62, 22, ":ןימי הצימק"_cp},
    {62, 23, ":ןימי   תרז"_cp},
    {37, 21, ":םילדוגא"_cp},
}};

// ... and, to the left of it, the keys that finger types.
constexpr std::array<Label, 9> kFingerKeys = {{
    {4, 20, "V,B,F,G,R,T,4,5"_cp},
    {12, 21, "C,D,E,3"_cp},
    {12, 22, "X,S,W,2"_cp},
    {12, 23, "Z,A,Q,1"_cp},
    {46, 20, "N,M,H,J,Y,U,6,7"_cp},
    {54, 21, ",,K,I,8"_cp},
    {54, 22, ".,L,O,9"_cp},
    {54, 23, "/,;,P,0"_cp},
    {35, 22, "חוורה ישקמ"_cp},
}};

// The chapter captions fill the caption's 25 places in the title bar.
constexpr std::string_view kCaption390 = "1 המר - םישקמ רותיא לוגרת"_cp;
constexpr std::string_view kCaption399 = "2 המר - םישקמ רותיא לוגרת"_cp;
constexpr std::string_view kCaption401 = "3 המר - םישקמ רותיא לוגרת"_cp;
constexpr std::string_view kCaption403 = "        1 המר - ףצר לוגרת"_cp;
constexpr std::string_view kCaption412 = "        2 המר - ףצר לוגרת"_cp;
static_assert(kCaption390.size() == 25 && kCaption399.size() == 25 && kCaption401.size() == 25 &&
              kCaption403.size() == 25 && kCaption412.size() == 25);

// The home keys A S D F and J K L ; by their place in keyboard row 3.
constexpr std::array<Integer, 8> kHomeKeys = {1, 2, 3, 4, 7, 8, 9, 10};

}  // namespace

void PAGE382() {
  CPTNAME = "   תרוויע הדלקה דומיל"_cp;
  NEWTXPAGE();
  Heading(50, 3, "תרוויע הדלקהל אובמ .1"_cp);
  Text(1, 9);
  TXCONT();
}

void PAGE383() {
  NEXTTXPAGE();
  Heading(45, 3, "תרוויע הדלקה תונורקע .2"_cp);
  Text(10, 10);
  Text(11, 11, 4);
  Text(12, 17, 14);
  SL = 9;  // rows 2 to 8, the heading among them, stay for the next page
  TXCONT();
}

void PAGE384() {
  NEXTTXPAGE();
  Text(18, 18, 4);
  Text(19, 23, 14);
  SL = 9;
  TXCONT();
}

void PAGE385() {
  NEXTTXPAGE();
  Text(24, 24, 4);
  Text(25, 34, 14);
  TXCONT();
}

void PAGE386() {
  NEXTTXPAGE();
  Text(35, 39);
  Y = 13;
  DOHANDS();
  FINGNAMES();
  TXCONT();
}

void PAGE387() {
  NEXTTXPAGE();
  Text(40, 52);
  LessonKeyboard();
  BORDER();
  RED();
  for (const Label& l : kFingerLabels) WriteAt(l.x, l.y, l.text);
  WHITE();
  for (const Label& l : kFingerKeys) WriteAt(l.x, l.y, l.text);
  TXCONT();
}

void PAGE388() {
  NEXTTXPAGE();
  Text(53, 70);
  LessonKeyboard();
  TextColor(132);  // the home keys' frames blink red
  LINE = 3;
  for (Integer key : kHomeKeys) {
    MAKAS = key;
    GOMAKAS();
  }
  // A pause before the hands: any key, not used.
  GotoXY(67, 23);
  FUNKEY();
  Y = 13;
  DOHANDS();
  TXCONT();
}

void PAGE389() {
  NEXTTXPAGE();
  Text(71, 75);
  TXCONT();
  WRFRM = 0;  // page 390 next keeps the frame and rewrites only the caption
}

void PAGE390() {
  ChapterFrame(kCaption390);
  Heading(45, 3, "1 המר םישקמ רותיא לוגרת .3"_cp);
  Text(76, 83);
  TXCONT();
}

void PAGE399() {
  ChapterFrame(kCaption399);
  CLNLASTLINE();
  Heading(45, 3, "2 המר םישקמ רותיא לוגרת .3"_cp);
  Text(84, 90);
  TXCONT();
}

void PAGE401() {
  ChapterFrame(kCaption401);
  CLNLASTLINE();
  Heading(45, 3, "3 המר םישקמ רותיא לוגרת .3"_cp);
  Text(91, 97);
  TXCONT();
}

void PAGE403() {
  ChapterFrame(kCaption403);
  Heading(50, 3, "1 המר - ףצר לוגרת .4"_cp);
  Text(98, 106);
  IRN = 50;
  TXCONT();
}

void PAGE412() {
  ChapterFrame(kCaption412);
  Heading(50, 3, "2 המר - ףצר לוגרת .5"_cp);
  Text(107, 109);
  IRN = 50;
  TXCONT();
}

}  // namespace dk
