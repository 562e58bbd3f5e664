// Start-up and the two menus. Every text the menus write is followed by the test
// for a pending I/O error, which stops the program with its run-time error.
#include "shell/menus.hpp"

#include <array>
#include <string_view>

#include "console/cp862.hpp"
#include "course/helpers.hpp"
#include "drills/chktime.hpp"
#include "keyboard/model.hpp"
#include "machine/crt.hpp"
#include "shell/exec.hpp"
#include "varbl.hpp"

namespace dk {

namespace {

constexpr std::string_view kBanner = "Velmorathics";
// The Hebrew here is stored in screen order, last letter first, because Write puts characters down
// from left to right.
constexpr std::string_view kTitle = "7 הרודהמ - Daktilorama"_cp;
constexpr std::string_view kPrompt = "_ :ךתריחב  שקה"_cp;

struct MenuLine {
  int row;
  std::string_view text;
};

constexpr std::string_view kMainEmpty = "   ║                                 ║   "_cp;
constexpr std::array<MenuLine, 15> kMainMenu = {{
    {10, "   ╔═════════════════════════════════╗   "_cp},
    {11, "   ║      י ש א ר   ט י ר פ ת        ║   "_cp},
    {12, "   ╠═════════════════════════════════╣   "_cp},
    {13, kMainEmpty},
    {14, "   ║         תרוויע הדלקהל אובמ .1   ║   "_cp},
    {15, kMainEmpty},
    {16, "   ║         תירבעב הדלקה לוגרת .2   ║   "_cp},
    {17, kMainEmpty},
    {18, "   ║        תילגנאב הדלקה לוגרת .3   ║   "_cp},
    {19, kMainEmpty},
    {20, "   ║ (ןועש אלל בשחמל) ןמז ןוויכ .4   ║   "_cp},
    {21, kMainEmpty},
    {22, "   ║                      האיצי .9   ║   "_cp},
    {23, kMainEmpty},
    {24, "   ╚═════════════════════════════════╝   "_cp},
}};

constexpr std::string_view kLangEmpty = "║                                       ║"_cp;
constexpr std::array<MenuLine, 14> kLanguageMenu = {{
    {10, "╔═══════════════════════════════════════╗"_cp},
    {11, "║         י נ ש מ   ט י ר פ ת           ║"_cp},
    {12, "╠═══════════════════════════════════════╣"_cp},
    {13, kLangEmpty},
    {14, "║ 1 המר - (תודדוב תורוש) םישקמ רותיא .1 ║"_cp},
    {15, "║ 2 המר -    (םישקמה לכ) םישקמ רותיא .2 ║"_cp},
    {16, "║ 3 המר -    (םישקמה לכ) םישקמ רותיא .3 ║"_cp},
    {17, "║ 1 המר -   (תודדוב תורוש) ףצר לוגרת .4 ║"_cp},
    {18, "║ 2 המר -      (םישקמה לכ) ףצר לוגרת .5 ║"_cp},
    {19, "║                        .טסכט לוגרת .6 ║"_cp},
    {20, kLangEmpty},
    {21, "║                            האיצי .9   ║"_cp},
    {22, kLangEmpty},
    {23, "╚═══════════════════════════════════════╝"_cp},
}};

// Writes a menu text at (x, y) and stops the program if an I/O error is pending.
void MenuText(int x, int y, std::string_view text) {
  GotoXY(x, y);
  Write(text);
  CheckIO();
}

// The tone lasts until NoSound, so the delay sets its length and holds up the next key read.
void RefusalTone() {
  Sound(300);
  Delay(100);
  NoSound();
}

// Reads keys at (x, y) until one of `offered`; other keys get the refusal tone.
void MenuKey(int x, int y, std::string_view offered) {
  // Returns with the accepted key still in CH, where the caller reads it. The cursor is placed
  // anew on each pass.
  for (;;) {
    SWOUT = 0;
    GotoXY(x, y);
    FUNKEY();
    if (offered.find(static_cast<char>(CH)) != std::string_view::npos) return;
    RefusalTone();
  }
}

void DrawMainMenu() {
  // Has to come first: it clears the screen and leaves its own colours set, so every colour needed
  // here is chosen after it.
  BTMENUSCR();
  TextColor(3);
  MenuText(30, 1, kBanner);
  TextColor(14);
  MenuText(30, 3, kTitle);
  TextColor(0);
  TextBackground(15);
  for (const MenuLine& l : kMainMenu) MenuText(17, l.row, l.text);
  TextColor(128);
  // Written after the box because it overwrites the empty line in row 23. Its first character, the
  // underscore, stands where MenuKey then puts the cursor. Colour 128 is black with the blink bit.
  MenuText(23, 23, kPrompt);
  NORCLR();
}

// Does not clear the screen: it draws over the main menu from the same column and row, and the
// background and the title in row 3 stay from DrawMainMenu.
void DrawLanguageMenu() {
  TextColor(3);
  MenuText(30, 1, kBanner);
  TextColor(0);
  TextBackground(15);
  for (const MenuLine& l : kLanguageMenu) MenuText(17, l.row, l.text);
  TextColor(128);
  MenuText(23, 22, kPrompt);
  NORCLR();
}

// A course run: the screen cleared to black, the pages, then the menu background.
void CourseRun() {
  // Set before ClrScr, which fills the screen with the current attribute. The caller must have put
  // the first page in PGNM, as EXEC returns at once when the number is outside the course.
  TextBackground(0);
  ClrScr();
  EXEC();
  BTMENUSCR();
}

void StartUp() {
  ResetVARBL();
  Assign(TXTFILE5, "BT.DAT", TXT5::kSize);
  Reset(TXTFILE5);
  // Reset leaves a failed open pending, so a missing BT.DAT stops the program here, before a menu
  // is drawn.
  CheckIO();
  Randomize();
  FillLegendVectors();
}

}  // namespace

void BTMENUSCR() {
  ClrScr();
  TextBackground(0);
  TextColor(15);
  const char dbl_h = static_cast<char>(205);
  const char dbl_v = static_cast<char>(186);
  // The order of the six lines decides which shows at each crossing, since the later one
  // overwrites. Column 74 is drawn after row 2 but before rows 3 and 4, so it cuts the first and
  // is cut by the other two; column 78, drawn last, runs unbroken through all three.
  for (int col = 1; col <= 80; ++col) {
    GotoXY(col, 2);
    Write(dbl_h);
  }
  for (int row = 1; row <= 24; ++row) {
    GotoXY(74, row);
    Write(dbl_v);
  }
  TextColor(4);
  for (int col = 1; col <= 80; ++col) {
    GotoXY(col, 3);
    Write(dbl_h);
  }
  for (int row = 1; row <= 24; ++row) {
    GotoXY(76, row);
    Write(dbl_v);
  }
  TextColor(15);
  for (int col = 1; col <= 80; ++col) {
    GotoXY(col, 4);
    Write(dbl_h);
  }
  for (int row = 1; row <= 24; ++row) {
    GotoXY(78, row);
    Write(dbl_v);
  }
  TextColor(15);
  TextBackground(4);
  // As wide as the caption, so the three rows form an even red box over columns 20 to 54.
  constexpr std::string_view kBlank35 = "                                   ";
  GotoXY(20, 6);
  Write(kBlank35);
  GotoXY(20, 7);
  Write(" ת ר ו ו י ע   ה ד ל ק ה   ס ר ו ק "_cp);
  GotoXY(20, 8);
  Write(kBlank35);
}

int RunProgram() {
  StartUp();
  for (;;) {
    DrawMainMenu();
    MenuKey(23, 23, "12349");
    // MenuKey lets through only the keys listed in its call, so no default case is needed.
    switch (CH) {
      case '1':
        PGNM = 382;
        CourseRun();
        break;
      case '2':
      case '3':
        // Taken from CH now, because the next MenuKey overwrites it. Key 2 gives 2 and key 3 gives
        // 1, the value for which the drill pages use their English titles.
        ENGHEB = CH == '2' ? 2 : 1;
        DrawLanguageMenu();
        MenuKey(23, 22, "1234569");
        // Ends the program rather than going back to the main menu.
        if (CH == '9') return 0;
        {
          // With 9 already handled, CH - '1' is 0 to 5: key 4 gives index 3, page 403.
          static constexpr Integer kFirstPage[] = {390, 399, 401, 403, 412, 414};
          PGNM = kFirstPage[CH - '1'];
        }
        // Makes the chapter's first page draw the whole frame. Pages 389 and 400 leave 0 here,
        // which would otherwise carry over from an earlier run and give only the caption on the
        // cleared screen. The introduction needs no such step, as page 382 draws a new frame
        // regardless.
        WRFRM = 1;
        CourseRun();
        break;
      case '4':
        CHKTIME();
        break;
      case '9':
        return 0;
    }
  }
}

}  // namespace dk
