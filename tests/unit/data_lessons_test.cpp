// The built lesson text (BT.DAT from data/lessons/): every record fits its row and
// columns, each page's lines keep clear of each other and of what the page draws
// itself, and each text page, driven through the real program, matches its golden
// screen with every line of its text visible in its colour; the keys the text names
// for the Hebrew signs are the keys the drills take for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/bidi.hpp"
#include "console/cp862.hpp"
#include "keyboard/model.hpp"
#include "machine/crt.hpp"
#include "shell/menus.hpp"
#include "support/course_fixture.hpp"
#include "support/golden.hpp"
#include "varbl.hpp"

namespace dk {
namespace {

const std::filesystem::path kBuiltBtDat = DK_BINARY_DIR "/data/BT.DAT";

std::vector<TXT5> ReadBuiltRecords() {
  std::ifstream in(kBuiltBtDat, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  const std::string bytes = s.str();
  std::vector<TXT5> records;
  for (std::size_t at = 0; at + TXT5::kSize <= bytes.size(); at += TXT5::kSize)
    records.push_back(TXT5::FromBytes(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
  return records;
}

// The text pages: their records, the colour of each record when the pages are
// read in order from start-up, and the heading a page draws on row 3.
struct Page {
  int number;
  int first, last;
  int heading_col, heading_len;  // 0: no heading
};
constexpr Page kPages[] = {
    {382, 1, 9, 50, 21},     {383, 10, 17, 45, 23}, {384, 18, 23, 0, 0},   {385, 24, 34, 0, 0},
    {386, 35, 39, 0, 0},     {387, 40, 52, 0, 0},   {388, 53, 70, 0, 0},   {389, 71, 75, 0, 0},
    {390, 76, 83, 45, 26},   {399, 84, 90, 45, 26}, {401, 91, 97, 45, 26}, {403, 98, 106, 50, 20},
    {412, 107, 109, 50, 20},
};

int RecordColour(int record) {
  if (record <= 9) return 14;  // the first block after start-up
  if (record == 11 || record == 18 || record == 24) return 4;
  if ((record >= 12 && record <= 17) || (record >= 19 && record <= 23) ||
      (record >= 25 && record <= 34))
    return 14;
  return 15;
}

TEST(LessonFileTest, EveryRecordFitsTheTextArea) {
  const std::vector<TXT5> records = ReadBuiltRecords();
  ASSERT_GE(records.size(), 110u) << kBuiltBtDat;
  EXPECT_EQ(std::filesystem::file_size(kBuiltBtDat) % TXT5::kSize, 0u);
  std::ifstream in(kBuiltBtDat, std::ios::binary);
  for (int n = 1; n <= 109; ++n) {
    SCOPED_TRACE("record " + std::to_string(n));
    // The length byte itself, not the decoded text, which stops at 72.
    in.seekg(n * 75 + 2);
    const int length = in.get();
    EXPECT_LE(length, 72);
    EXPECT_GE(records[n].LN, 2);
    EXPECT_LE(records[n].LN, 23);
    for (char c : records[n].TX.View())
      EXPECT_GE(static_cast<uint8_t>(c), 0x20) << "a control byte";
  }
}

TEST(LessonFileTest, LinesOfAPageKeepClearOfEachOtherAndOfTheHeading) {
  const std::vector<TXT5> records = ReadBuiltRecords();
  ASSERT_GE(records.size(), 110u);
  for (const Page& p : kPages) {
    SCOPED_TRACE("page " + std::to_string(p.number));
    std::map<int, int> row_of;  // row -> record
    for (int n = p.first; n <= p.last; ++n) {
      const int row = records[n].LN;
      auto [it, fresh] = row_of.emplace(row, n);
      EXPECT_TRUE(fresh) << "records " << it->second << " and " << n << " share row " << row;
      // Every line is written from column 5, blanks included, after the heading.
      if (p.heading_len > 0) {
        EXPECT_NE(row, 3) << "record " << n << " writes over the heading";
      }
      // Rows 2 to 8 of page 383 stay on the screen under pages 384 and 385.
      if (p.number == 384 || p.number == 385) {
        EXPECT_GE(row, 9) << "record " << n;
      }
    }
  }
}

// What the key-location pages say about the Hebrew course's keys is what the
// drills do with them: the record still names the keys and their signs, and each
// key, as the Hebrew drill reads it, gives the sign named beside it.
TEST(LessonFileTest, TheKeysTheTextNamesGiveItsSigns) {
  const std::vector<TXT5> records = ReadBuiltRecords();
  ASSERT_GE(records.size(), 110u);
  FillLegendVectors();
  struct Claim {
    int record;
    std::string_view signs;  // code page 862, as the record shows them
    std::string_view keys;   // the keys that give them, in the same order
  } claims[] = {
      {87, "ן ם ך ף ץ"_cp, "I O L ; ."},
      {88, "/ ' ."_cp, "Q W /"},
      {88, "; ,"_cp, "` '"},
  };
  for (const Claim& c : claims) {
    SCOPED_TRACE("record " + std::to_string(c.record) + ": " + std::string(c.keys));
    const std::string_view text = records[c.record].TX.View();
    EXPECT_NE(text.find(c.signs), std::string_view::npos) << "the signs are not named";
    EXPECT_NE(text.find(c.keys), std::string_view::npos) << "the keys are not named";
    ASSERT_EQ(c.signs.size(), c.keys.size());
    for (std::size_t k = 0; k < c.keys.size(); k += 2) {
      EXPECT_EQ(HebrewOfKey(UpCase(static_cast<uint8_t>(c.keys[k]))),
                static_cast<uint8_t>(c.signs[k]))
          << "key " << c.keys[k];
    }
  }
  // The opening bracket of a Hebrew line, at its right end, shows as ")" and is
  // the key of ")" (Shift+0), as record 90 says; the hyphen is its own key.
  EXPECT_NE(records[90].TX.View().find("\")\""), std::string_view::npos);
  const std::string shown = LogicalUtf8ToVisualCp862("(א)", ParagraphDirection::kRightToLeft);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), ')');
  EXPECT_EQ(HebrewOfKey(')'), ')');
  EXPECT_EQ(HebrewOfKey('-'), '-');
}

// Drives the real program through the text pages and keeps the screen at every
// key wait.
class LessonPagesTest : public test::CourseTest {
 protected:
  void SetUp() override {
    CourseTest::SetUp();
    std::filesystem::copy_file(kBuiltBtDat, dir / "BT.DAT");
    keys.on_wait = [this] { screens.push_back(con()); };
  }
  void Run() {
    try {
      RunProgram();
    } catch (const test::KeysExhausted&) {
      ADD_FAILURE() << "the program ran out of keys";
    }
  }
  std::vector<Console> screens;
};

// Every character of records first..last stands on the screen at its place, in
// the colour the page gives it (or `colour`): nothing the page drew afterwards
// covers it.
void ExpectRecordsShown(const Console& screen, const std::vector<TXT5>& records, int first,
                        int last, int colour = -1) {
  for (int n = first; n <= last; ++n) {
    const int expected = colour >= 0 ? colour : RecordColour(n);
    const std::string_view text = records[n].TX.View();
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (text[k] == ' ') continue;
      const Cell& cell = screen.At(5 + static_cast<int>(k), records[n].LN);
      if (cell.ch != static_cast<uint8_t>(text[k]) || Attr::Fg(cell.attr) != expected) {
        ADD_FAILURE() << "record " << n << " at column " << 5 + k << " of row " << records[n].LN
                      << ": shows '" << Cp862ToUtf8(std::string(1, static_cast<char>(cell.ch)))
                      << "' in colour " << Attr::Fg(cell.attr) << ", expected '"
                      << Cp862ToUtf8(text.substr(k, 1)) << "' in " << expected;
        break;
      }
    }
  }
}

void ExpectLessonGolden(const Console& screen, int page, const std::string& suffix = "") {
  test::ExpectGolden("lesson_" + std::to_string(page) + suffix + ".txt", screen);
}

void ExpectHeadingRed(const Console& screen, const Page& p) {
  if (p.heading_len == 0) return;
  EXPECT_NE(screen.At(p.heading_col, 3).ch, ' ');
  EXPECT_NE(screen.At(p.heading_col + p.heading_len - 1, 3).ch, ' ');
  for (int c = p.heading_col; c < p.heading_col + p.heading_len; ++c)
    if (screen.At(c, 3).ch != ' ') {
      EXPECT_EQ(Attr::Fg(screen.At(c, 3).attr), 4) << "column " << c;
    }
}

const Page& PageOf(int number) {
  for (const Page& p : kPages)
    if (p.number == number) return p;
  throw std::logic_error("no such page");
}

TEST_F(LessonPagesTest, IntroductionPagesInOrder) {
  const std::vector<TXT5> records = ReadBuiltRecords();
  ASSERT_GE(records.size(), 110u);
  // Main menu 1, then PgDn from 382 to 390 (page 388 first takes a key of its
  // own before it draws the hands), End on 390, and 9 at the menu.
  keys.Press("1");
  for (int k = 0; k < 9; ++k) keys.PgDn();
  keys.End();
  keys.Press("9");
  Run();
  // Waits: the menu, 382 to 387, 388 twice, 389, 390, the menu again.
  ASSERT_EQ(screens.size(), 12u);
  struct Shown {
    int page;
    std::size_t screen;
    std::string suffix;
  } shown[] = {{382, 1, ""}, {383, 2, ""},          {384, 3, ""}, {385, 4, ""}, {386, 5, ""},
               {387, 6, ""}, {388, 7, "_keyboard"}, {388, 8, ""}, {389, 9, ""}, {390, 10, ""}};
  for (const Shown& s : shown) {
    SCOPED_TRACE("page " + std::to_string(s.page) + s.suffix);
    const Page& p = PageOf(s.page);
    ExpectLessonGolden(screens[s.screen], s.page, s.suffix);
    ExpectRecordsShown(screens[s.screen], records, p.first, p.last);
    ExpectHeadingRed(screens[s.screen], p);
    if (s.page == 384 || s.page == 385) {
      // What 383 left on rows 2 to 8, its heading among it, is still there.
      ExpectHeadingRed(screens[s.screen], PageOf(383));
      for (int n = 10; n <= 17; ++n)
        if (records[n].LN <= 8) ExpectRecordsShown(screens[s.screen], records, n, n);
    }
  }
}

TEST_F(LessonPagesTest, FirstPagesOfThePracticeChapters) {
  const std::vector<TXT5> records = ReadBuiltRecords();
  ASSERT_GE(records.size(), 110u);
  struct Case {
    int page;
    const char* choice;  // at the language menu
  } cases[] = {{399, "2"}, {401, "3"}, {403, "4"}, {412, "5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.page));
    Restart();
    screens.clear();
    // Hebrew practice, the chapter, End at its first page, 9 at the main menu.
    keys.Press("2");
    keys.Press(c.choice);
    keys.End();
    keys.Press("9");
    Run();
    ASSERT_EQ(screens.size(), 4u);
    const Page& p = PageOf(c.page);
    ExpectLessonGolden(screens[2], c.page);
    // The chapter's text is the first block read since start-up: yellow.
    const Console& screen = screens[2];
    ExpectRecordsShown(screen, records, p.first, p.last, 14);
    ExpectHeadingRed(screen, p);
  }
}

}  // namespace
}  // namespace dk
