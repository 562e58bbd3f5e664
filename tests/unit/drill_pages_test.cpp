// The drill pages: the title and parameters each sets for its drill in both
// languages, the parameters the all-keys pages leave alone, the caption and the
// blank prompt bar before the drill, and the chapter ends after the prompt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp862.hpp"
#include "course/helpers.hpp"
#include "lessons/frame.hpp"
#include "shell/drill_pages.hpp"
#include "shell/exec.hpp"
#include "support/course_fixture.hpp"
#include "varbl.hpp"

namespace dk {
namespace {

enum class Drill { kKeyLocation, kSequence };

struct Page {
  int number;
  void (*run)();
  std::string_view english, hebrew;
  int kind;
  int line;          // 0: left as it was
  const char* side;  // nullptr: left as it was
  int range;         // 0: left as it was
  Drill drill;
};

constexpr std::string_view kAllKeys = "        םישקמה  לכ  לוגרת"_cp;
constexpr std::string_view kWholeKeyboard = "             חולה לכ"_cp;
constexpr auto K = Drill::kKeyLocation;
constexpr auto Q = Drill::kSequence;

const Page kPages[] = {
    {391, PAGE391, "חוור שקמ + H J K L : :םישקמה לוגרת"_cp, "חוור שקמ + י ח ל ך ף :םישקמה לוגרת"_cp,
     1, 3, "R", 6, K},
    {392, PAGE392, "חוור שקמ + Y U I O P :םישקמה לוגרת"_cp, "חוור שקמ + ט ו ן ם פ :םישקמה לוגרת"_cp,
     1, 2, "R", 6, K},
    {393, PAGE393, "חוור שקמ + 6 7 8 9 0 :םישקמה לוגרת"_cp, "חוור שקמ + 6 7 8 9 0 :םישקמה לוגרת"_cp,
     1, 1, "R", 6, K},
    {394, PAGE394, "חוור שקמ + N M , . / :םישקמה לוגרת"_cp, "חוור שקמ + מ צ ת ץ . :םישקמה לוגרת"_cp,
     1, 4, "R", 6, K},
    {395, PAGE395, "חוור שקמ + A S D F G :םישקמה לוגרת"_cp, "חוור שקמ + ש ד ג כ ע :םישקמה לוגרת"_cp,
     1, 3, "L", 6, K},
    {396, PAGE396, "חוור שקמ + Q W E R T :םישקמה לוגרת"_cp, "חוור שקמ + / ` ק ר א :םישקמה לוגרת"_cp,
     1, 2, "L", 6, K},
    {397, PAGE397, "חוור שקמ + 1 2 3 4 5 :םישקמה לוגרת"_cp, "חוור שקמ + 1 2 3 4 5 :םישקמה לוגרת"_cp,
     1, 1, "L", 6, K},
    {398, PAGE398, "חוור שקמ + Z X C V B :םישקמה לוגרת"_cp, "חוור שקמ + ז ס ב ה נ :םישקמה לוגרת"_cp,
     1, 4, "L", 6, K},
    {400, PAGE400, kAllKeys, kAllKeys, 2, 0, nullptr, 0, K},
    {402, PAGE402, kAllKeys, kAllKeys, 3, 0, nullptr, 0, K},
    {404, PAGE404, "חוור שקמ + H J K L :"_cp, "חוור שקמ + י ח ל ך ף"_cp, 1, 3, "R", 6, Q},
    {405, PAGE405, "חוור שקמ + A S D F G"_cp, "חוור שקמ + ש ד ג כ ע"_cp, 1, 3, "L", 6, Q},
    {406, PAGE406, "חוור שקמ + Y U I O P"_cp, "חוור שקמ + ט ו ן ם פ"_cp, 1, 2, "R", 6, Q},
    {407, PAGE407, "חוור שקמ + Q W E R T"_cp, "חוור שקמ + / ` ק ר א"_cp, 1, 2, "L", 6, Q},
    {408, PAGE408, "חוור שקמ + 6 7 8 9 0"_cp, "חוור שקמ + 6 7 8 9 0"_cp, 1, 1, "R", 6, Q},
    {409, PAGE409, "חוור שקמ + 1 2 3 4 5"_cp, "חוור שקמ + 1 2 3 4 5"_cp, 1, 1, "L", 6, Q},
    {410, PAGE410, "חוור שקמ + N M , . /"_cp, "חוור שקמ + מ צ ת ץ ."_cp, 1, 4, "R", 6, Q},
    {411, PAGE411, "חוור שקמ + Z X C V B"_cp, "חוור שקמ + ז ס ב ה נ"_cp, 1, 4, "L", 6, Q},
    {413, PAGE413, kWholeKeyboard, kWholeKeyboard, 2, 0, nullptr, 44, Q},
};

bool EndsChapter(int page) { return page == 398 || page == 402 || page == 411 || page == 413; }

// What the first key wait inside the drill saw.
struct Seen {
  std::string execnm, side, title_on_screen, caption, prompt_bar;
  int execnum = -1, execline = -1, rndnum = -1;
  int cursor_col = 0, cursor_row = 0;
  uint8_t prompt_bar_attr = 0;
};

class DrillPagesTest : public test::CourseTest {
 protected:
  // Runs one page with the frame on the screen and junk where the page must
  // write; at the drill's first key wait records what it sees and types Esc,
  // then answers the drill prompt with `prompt_key`.
  Seen RunPage(const Page& p, int engheb, const std::string& prompt_key) {
    Restart();
    ENGHEB = static_cast<Integer>(engheb);
    CPTNAME = "2 המר - םישקמ רותיא לוגרת"_cp;
    NEWTXPAGE();
    CPTNAME = "1 המר - םישקמ רותיא לוגרת"_cp;  // to be rewritten by the page
    REDBG();
    GotoXY(8, 24);
    Write("junk on the prompt bar");
    NORCLR();
    EXECLINE = 9, SIDE = "X", RNDNUM = 99, EXECNUM = 0, EXECNM = "";
    WRFRM = 1;
    PGNM = static_cast<Integer>(p.number);
    Seen seen;
    int waits = 0;
    keys.on_wait = [&] {
      if (waits++ == 0) {
        seen.execnm = std::string(EXECNM.View());
        seen.side = std::string(SIDE.View());
        seen.execnum = EXECNUM, seen.execline = EXECLINE, seen.rndnum = RNDNUM;
        seen.cursor_col = con().CursorCol(), seen.cursor_row = con().CursorRow();
        seen.title_on_screen = p.drill == K ? test::CellsText(con(), 12, 3, EXECNM.Length())
                                            : test::CellsText(con(), 3, 3, EXECNM.Length());
        seen.caption = test::CellsText(con(), 19, 1, 25);
        seen.prompt_bar = test::CellsText(con(), 8, 24, 66);
        seen.prompt_bar_attr = con().At(8, 24).attr;
        keys.Type("\x1b");
      } else if (waits == 2) {
        keys.Type(prompt_key);
      }
    };
    try {
      p.run();
    } catch (const test::KeysExhausted&) {
      ADD_FAILURE() << "page " << p.number << " waited for more keys";
    }
    EXPECT_EQ(waits, 2) << p.number;
    return seen;
  }
};

TEST_F(DrillPagesTest, TitlesAndParametersInBothLanguages) {
  for (const Page& p : kPages) {
    for (int engheb : {1, 2}) {
      SCOPED_TRACE("page " + std::to_string(p.number) + " language " + std::to_string(engheb));
      Seen s = RunPage(p, engheb, std::string("\0Q", 2));  // PgDn
      const std::string_view title = engheb == 1 ? p.english : p.hebrew;
      EXPECT_EQ(s.execnm, title);
      EXPECT_EQ(s.title_on_screen, Cp862ToUtf8(title));
      EXPECT_EQ(s.execnum, p.kind);
      EXPECT_EQ(s.execline, p.line != 0 ? p.line : 9);
      EXPECT_EQ(s.side, p.side != nullptr ? p.side : "X");
      EXPECT_EQ(s.rndnum, p.range != 0 ? p.range : 99);
      // The drill that ran: the key-location drill waits at (58,21), the
      // sequence drill at (2,5).
      if (p.drill == K) {
        EXPECT_EQ(s.cursor_col, 58);
        EXPECT_EQ(s.cursor_row, 21);
      } else {
        EXPECT_EQ(s.cursor_col, 2);
        EXPECT_EQ(s.cursor_row, 5);
      }
      // Before the drill: the caption rewritten, the prompt bar blanked in red.
      EXPECT_EQ(s.caption, Cp862ToUtf8("1 המר - םישקמ רותיא לוגרת"_cp));
      EXPECT_EQ(s.prompt_bar, std::string(66, ' '));
      EXPECT_EQ(Attr::Bg(s.prompt_bar_attr), 4);
      // After PgDn at the drill prompt: the next page, or the end of the run.
      EXPECT_EQ(PGNM, EndsChapter(p.number) ? 0 : p.number + 1);
      EXPECT_EQ(WRFRM, p.number == 400 ? 0 : 1);
    }
  }
}

TEST_F(DrillPagesTest, TheLastDrillOfAChapterEndsTheRunWhateverTheKey) {
  struct Key {
    const char* name;
    std::string stroke;
    int step;  // for a page that ends no chapter: +1 next, 0 again, -1 leave
  } prompt_keys[] = {
      {"PgDn", std::string("\0Q", 2), 1},
      {"3", "3", 1},
      {"Q", "Q", 1},
      {"PgUp", std::string("\0I", 2), 0},
      {"9", "9", 0},
      {"I", "I", 0},
      {"Enter", "\r", -1},
      {"Space", " ", -1},
      {"End", std::string("\0O", 2), -1},
      {"Esc", "\x1b", -1},
      {"q", "q", -1},
  };
  const int pages[] = {397, 398, 400, 402, 410, 411, 413};
  for (int number : pages) {
    const Page* p = nullptr;
    for (const Page& q : kPages)
      if (q.number == number) p = &q;
    ASSERT_NE(p, nullptr);
    for (const Key& k : prompt_keys) {
      SCOPED_TRACE(std::to_string(number) + " " + k.name);
      RunPage(*p, 1, k.stroke);
      const int want = EndsChapter(number) ? 0
                       : k.step == 1       ? number + 1
                       : k.step == 0       ? number
                                           : 0;
      EXPECT_EQ(PGNM, want);
    }
  }
}

TEST_F(DrillPagesTest, AllKeysChapterThroughTheSequencer) {
  // Page 400, PgDn at its prompt, page 401 over the frame the drill left with
  // only its caption rewritten, PgDn, page 402, and PgUp there ends the run.
  OpenBtDat(test::NumberedRecords(110));
  CPTNAME = "2 המר - םישקמ רותיא לוגרת"_cp;
  NEWTXPAGE();
  NORCLR();
  WRFRM = 1;
  PGNM = 400;
  std::vector<int> pages_at_wait;
  std::string caption_401, border_401;
  const std::vector<std::string> script = {
      "\x1b",
      std::string("\0Q", 2),  // drill 400: Esc, then PgDn at its prompt
      std::string("\0Q", 2),  // text page 401: PgDn
      "\x1b",
      std::string("\0I", 2),  // drill 402: Esc, then PgUp
  };
  keys.on_wait = [&] {
    const std::size_t n = pages_at_wait.size();
    pages_at_wait.push_back(PGNM);
    if (n == 2) {
      caption_401 = test::CellsText(con(), 19, 1, 25);
      border_401 = test::CellsText(con(), 1, 12, 1) + test::CellsText(con(), 80, 12, 1);
    }
    if (n < script.size()) keys.Type(script[n]);
  };
  EXEC();
  EXPECT_EQ(pages_at_wait, (std::vector<int>{400, 400, 401, 402, 402}));
  EXPECT_EQ(PGNM, 0);
  EXPECT_EQ(WRFRM, 0);
  EXPECT_EQ(caption_401, Cp862ToUtf8("3 המר - םישקמ רותיא לוגרת"_cp));
  EXPECT_EQ(border_401, "░░");
}

}  // namespace
}  // namespace dk
