// Practice text files and page 414: the line reader on small fixture files, the
// file-number prompt, the drill on the lines read, the drill prompt after it, and
// practice files that are missing or cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/cp862.hpp"
#include "shell/practice_page.hpp"
#include "drills/practice_file.hpp"
#include "machine/files.hpp"
#include "shell/exec.hpp"
#include "shell/menus.hpp"
#include "support/course_fixture.hpp"
#include "support/golden.hpp"
#include "varbl.hpp"

namespace dk {
namespace {

using test::CellsText;

// Each test scripts its keystrokes in advance, runs the page or the whole program on them, and
// then checks the globals and the screens. With record_screens on, screens_at_read gets one screen
// per key waited for, taken before that key acts, so index i shows what the first i keystrokes led
// to.
class PracticeTest : public test::CourseTest {
 protected:
  void SetUp() override {
    CourseTest::SetUp();
    keys.record_screens = true;
    keys.wait_before_stroke_ns = 50'000'000;  // two passes of the counted key wait and a half
  }
  // Binary mode keeps every byte as given, which matters because the reader cases differ in CR, LF
  // and Ctrl-Z. The stream is a temporary, so the file is flushed and closed before the statement
  // ends and the page can open it at once.
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  // Runs page 414; false when it ran out of keys.
  bool RunPage() {
    try {
      PAGE414();
      return true;
    } catch (const test::KeysExhausted&) {
      // Running out of keys is a normal end for tests that inspect a page while it still waits.
      // Any other exception passes through and fails the test.
      return false;
    }
  }
};

// Row `row` of a console between the menu background's side lines, without the
// blanks around it.
std::string TrimmedRow(const Console& con, int row) {
  std::string s = CellsText(con, 2, row, 72);
  // A row of blanks only gives an empty string: find_first_not_of returns npos, so this erases
  // everything, and in the next line npos + 1 wraps to 0, which is a valid position in an empty
  // string.
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string Lines(int from, int to) {
  std::string s;
  for (int n = from; n <= to; ++n) s += "line " + std::to_string(n) + "\r\n";
  return s;
}

// UTF-8 text as UTF-16 with its byte order mark.
std::string Utf16(std::string_view utf8, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = DecodeUtf8(utf8, i);
    // Appends one 16-bit unit in the chosen byte order. The two-character string keeps its length
    // even when a byte is zero, as the high byte of every ASCII letter is: 'a' becomes 61 00
    // little-endian.
    auto unit = [&](char32_t u) {
      char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
      out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
    };
    // Characters beyond 16 bits need a surrogate pair. U+1F600 less 0x10000 is 0xF600; its upper
    // ten bits are 0x3D and its lower ten 0x200, giving D83D DE00.
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

// The texts that Lines writes for the same range, without their line ends, so the two can serve as
// input and expected result.
std::vector<std::string> LineList(int from, int to) {
  std::vector<std::string> v;
  for (int n = from; n <= to; ++n) v.push_back("line " + std::to_string(n));
  return v;
}

// Each case writes one file, reads it through ReadPracticeLines and compares the global line
// arrays. In the 64 KB case the run of x starts at byte 3 and is 70000 long, so the limit falls
// inside it: the line still yields 42 characters, and the "b" after it is never reached.
TEST_F(PracticeTest, ReaderOnSmallFiles) {
  const std::string fifty = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX";
  std::string long_hebrew, long_hebrew_visual;
  for (int n = 0; n < 25; ++n) long_hebrew += "א";
  for (int n = 0; n < 25; ++n) long_hebrew += "ב";
  // Its first 42 characters in reading order (25 alef, 17 bet), reversed.
  long_hebrew_visual = std::string(17, '\x81') + std::string(25, '\x80');
  struct Case {
    const char* name;
    int engheb;
    std::string bytes;
    std::vector<std::string> lines;  // code page 862
  } cases[] = {
      {"three lines ending in CR LF", 1, "abc\r\ndef\r\nghi\r\n", {"abc", "def", "ghi"}},
      {"last line without a line end", 1, "abc\r\ndef\r\nghi", {"abc", "def", "ghi"}},
      {"a line of 50: its first 42, then the next line",
       1,
       fifty + "\r\nnext\r\n",
       {fifty.substr(0, 42), "next"}},
      {"an empty line in the middle", 1, "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"two line ends at the end: an empty last line", 1, "a\r\nb\r\n\r\n", {"a", "b", ""}},
      {"a lone line feed is a character", 1, "a\nb\r\nc\r\n", {"a\nb", "c"}},
      {"carriage returns alone end lines", 1, "a\rb\r", {"a", "b"}},
      {"no carriage return at all: line feeds end lines",
       1,
       "abc\ndef\n\nghi",
       {"abc", "def", "", "ghi"}},
      {"line feeds alone: a line of 50 gives its first 42",
       1,
       fifty + "\nnext\n",
       {fifty.substr(0, 42), "next"}},
      {"code page 862 with line feeds alone",
       2,
       "\x8D\x8C\x85\x92\n\x83\x82\n",
       {"\x8D\x8C\x85\x92", "\x83\x82"}},
      {"Ctrl-Z ends the file",
       1,
       "a\r\nb\x1a"
       "c\r\n",
       {"a", "b"}},
      {"Ctrl-Z after a line end",
       1,
       "a\r\n\x1a"
       "junk\r\n",
       {"a"}},
      {"an empty file: one empty line", 1, "", {""}},
      {"40 lines: the first 30", 1, Lines(1, 40), LineList(1, 30)},
      {"30 lines", 1, Lines(1, 30), LineList(1, 30)},
      {"code page 862 Hebrew, read as it is",
       2,
       "\x8D\x8C\x85\x92 \x8D\x85\x8C\x99\r\n\x83\x82 ,\x81\x80\r\n",
       {"\x8D\x8C\x85\x92 \x8D\x85\x8C\x99", "\x83\x82 ,\x81\x80"}},
      {"its UTF-8 twin in logical order",
       2,
       "שלום עולם\r\nאב, גד\r\n",
       {"\x8D\x8C\x85\x92 \x8D\x85\x8C\x99", "\x83\x82 ,\x81\x80"}},
      {"UTF-8 with line feeds alone",
       2,
       "שלום עולם\nאב, גד\n",
       {"\x8D\x8C\x85\x92 \x8D\x85\x8C\x99", "\x83\x82 ,\x81\x80"}},
      {"UTF-8 with a byte order mark", 2, "\xEF\xBB\xBFשלום\r\n", {"\x8D\x85\x8C\x99"}},
      {"UTF-8: a long line keeps its first 42 characters in reading order",
       2,
       long_hebrew + "\r\n",
       {long_hebrew_visual}},
      {"UTF-8 mixed line", 2, "שלום, world 123!\r\n", {"!world 123 ,\x8D\x85\x8C\x99"}},
      {"UTF-8 English: a character outside the code page", 1, "café\r\n", {"caf\xFE"}},
      {"damaged UTF-8: each invalid piece a block, the rest read",
       2,
       "של\xFFום עולם\r\nאב\xD7\r\n",
       {"\x8D\x8C\x85\x92 \x8D\x85\xFE\x8C\x99", "\xFE\x81\x80"}},
      {"UTF-16 little-endian with its byte order mark",
       2,
       Utf16("שלום\r\nab\r\n", false),
       {"\x8D\x85\x8C\x99", "ab"}},
      {"UTF-16 big-endian with its byte order mark, English",
       1,
       Utf16("abc\ndef\r\n", true),
       {"abc", "def"}},
      {"invisible marks and Hebrew points left out",
       2,
       "\u200Fשָׁלוֹם\u200E \u202Bעוֹלָם\u202C\uFEFF\r\n",
       {"\x8D\x8C\x85\x92 \x8D\x85\x8C\x99"}},
      {"marks and points do not count among the 42",
       1,
       std::string("\u200E\u200E\u200E") + fifty + "\r\n",
       {fifty.substr(0, 42)}},
      {"an emoji stays a block",
       1,
       "ab😀c\r\n",
       {"ab\xFE"
        "c"}},
      {"beyond the first 64 KB nothing is read",
       1,
       "a\r\n" + std::string(70000, 'x') + "\r\nb\r\n",
       {"a", std::string(42, 'x')}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Restart();
    ENGHEB = static_cast<Integer>(k.engheb);
    // Marks all 30 entries of both languages, so that the checks below can tell an entry the
    // reader wrote from one it left alone.
    for (int n = 1; n <= 30; ++n) VE[n] = "old", VH[n] = "old";
    std::string name = k.engheb == 1 ? "fl1.eng" : "fl1.heb";
    WriteFile(name, k.bytes);
    Assign(SOURCEFILE, name);
    Reset(SOURCEFILE, kPracticeFileBytes);  // as page 414 opens it
    ASSERT_EQ(IOResult(), 0);
    ReadPracticeLines();
    EXPECT_EQ(IOResult(), 0);
    EXPECT_FALSE(SOURCEFILE.open);
    const auto& read = k.engheb == 1 ? VE : VH;
    const auto& other = k.engheb == 1 ? VH : VE;
    // Must stop the case on a mismatch, since IRN bounds the index into k.lines below. A
    // three-line file compares entries 1 to 3 with lines[0] to lines[2] and expects "old" in 4 to
    // 30.
    ASSERT_EQ(IRN, static_cast<Integer>(k.lines.size()));
    for (int n = 1; n <= 30; ++n) {
      if (n <= IRN)
        EXPECT_EQ(std::string(read[n].View()), k.lines[n - 1]) << n;
      else
        EXPECT_EQ(read[n], "old") << n;  // a shorter file leaves the rest
      EXPECT_EQ(other[n], "old") << n;
    }
  }
}

TEST_F(PracticeTest, PromptScreen) {
  ENGHEB = 1;
  // No key is queued, so the page stops at its first read and exactly one screen is recorded, the
  // bare prompt.
  EXPECT_FALSE(RunPage());
  ASSERT_EQ(keys.screens_at_read.size(), 1u);
  test::ExpectGolden("practice_prompt.txt", keys.screens_at_read[0]);
  EXPECT_EQ(con().At(30, 10).attr, Attr::Make(15, 0, false));
  EXPECT_EQ(con().At(15, 16).attr, Attr::Make(15, 0, false));
  EXPECT_EQ(con().CursorCol(), 15);
  EXPECT_EQ(con().CursorRow(), 16);
}

TEST_F(PracticeTest, OtherKeysAreShownUntilADigit) {
  ENGHEB = 1;
  WriteFile("fl1.eng", "ab\r\n");
  keys.Press("x");
  keys.PgDn();  // its 0 and its scan code: two keys, each shown
  keys.Press("1");
  EXPECT_FALSE(RunPage());  // in the drill now
  const auto& s = keys.screens_at_read;
  ASSERT_EQ(s.size(), 4u);  // x, PgDn, 1, then the drill's first key
  // Returns the character at column 15 of row 16, where the prompt's cursor stands. It skips 15
  // line feeds to reach the row, then decodes 14 characters, because a byte offset would be wrong
  // once a character takes more than one byte.
  auto cell = [](const std::string& screen) {
    std::size_t row16 = 0;
    for (int r = 1; r < 16; ++r) row16 = screen.find('\n', row16) + 1;
    std::string line = screen.substr(row16, screen.find('\n', row16) - row16);
    std::size_t i = 0;
    for (int c = 1; c < 15; ++c) DecodeUtf8(line, i);
    std::size_t j = i;
    DecodeUtf8(line, j);
    return line.substr(i, j - i);
  };
  EXPECT_EQ(cell(s[0]), " ");  // the prompt's first cell
  EXPECT_EQ(cell(s[1]), "x");
  // PgDn counts as one wait though it delivers two keys, so no screen is recorded between them and
  // only the second character can be seen here.
  EXPECT_EQ(cell(s[2]), "Q");  // the 0 was shown as a blank, then its scan code over it
  EXPECT_EQ(ST1, "fl1.eng");
  EXPECT_EQ(VE[1], "ab");
}

TEST_F(PracticeTest, DigitChoosesTheFileOfTheLanguage) {
  struct Case {
    int engheb;
    char digit;
    const char* name;
  } cases[] = {
      {1, '0', "fl10.eng"}, {2, '0', "fl10.heb"}, {1, '3', "fl3.eng"}, {2, '3', "fl3.heb"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Restart();
    ENGHEB = static_cast<Integer>(k.engheb);
    // Every candidate file holds its own name as its only line, so the line read shows which file
    // was really opened, independently of the name left in ST1.
    for (const char* other : {"fl1.eng", "fl1.heb", "fl3.eng", "fl3.heb", "fl10.eng", "fl10.heb"})
      WriteFile(other, std::string(other) + "\r\n");
    PGNM = 414;
    keys.Press(std::string(1, k.digit));
    keys.Press("\x1b");  // leaves the drill at its first key
    keys.End();          // leaves at the drill prompt
    ASSERT_TRUE(RunPage());
    EXPECT_EQ(ST1, k.name);
    EXPECT_EQ(IRN, 1);
    EXPECT_EQ((k.engheb == 1 ? VE : VH)[1], k.name);
    EXPECT_EQ(PGNM, 0);
    EXPECT_EQ(EXECNUM, 3);
    EXPECT_EQ(EXECNM, "       טסכט לוגרית  "_cp);
  }
}

TEST_F(PracticeTest, ThreeLinesGiveThreeExercisesThenTheDrillPrompt) {
  ENGHEB = 1;
  // Set to nonzero beforehand, so that the 0 checked at the end must come from the run.
  WRFRM = 1;
  PGNM = 414;
  WriteFile("fl2.eng", "one\r\ntwo\r\nsix\r\n");
  keys.Press(
      "2"
      "one\r"
      "two\r"
      "six");
  keys.Press("x");  // the final wait
  keys.PgDn();      // the drill prompt: next, beyond the course
  ASSERT_TRUE(RunPage());
  EXPECT_EQ(keys.KeysLeft(), 0u);
  EXPECT_EQ(PGNM, 415);
  EXPECT_EQ(WRFRM, 0);
  // The exercise counter ends one past the last of the three lines.
  EXPECT_EQ(ISR, 4);
  EXPECT_EQ(IRN, 3);
  const auto& s = keys.screens_at_read;
  // Waits: the prompt, 3 keys and a prompt twice, 3 keys, the final wait, the drill prompt.
  ASSERT_EQ(s.size(), 1 + 4 + 4 + 3 + 1 + 1u);
  // The last recorded screen belongs to the drill prompt, so the one before it, index 12 of 14, is
  // the final wait.
  test::ExpectGolden("practice_final_wait.txt", s[s.size() - 2]);
}

TEST_F(PracticeTest, PgUpAtTheDrillPromptAsksForAnotherFile) {
  ENGHEB = 1;
  PGNM = 414;
  WriteFile("fl1.eng", "ab\r\n");
  WriteFile("fl2.eng", "cd\r\nef\r\n");
  keys.Press(
      "1"
      "ab"
      "x");
  keys.PgUp();
  keys.Press(
      "2"
      "cd\r"
      "ef"
      "x");
  keys.PgDn();
  // Called directly, not through RunPage, so running out of keys is not caught here and fails the
  // test.
  EXEC();
  EXPECT_EQ(PGNM, 415);
  EXPECT_EQ(keys.KeysLeft(), 0u);
  const auto& s = keys.screens_at_read;
  // The waits are the first prompt, "ab" with its final wait, PgUp, the second prompt, "cd", Enter
  // and "ef" with the final wait, and PgDn: 13 in all. The second prompt is therefore index 5.
  ASSERT_EQ(s.size(), 1 + 3 + 1 + 1 + 6 + 1u);
  EXPECT_EQ(s[5], s[0]);  // the same prompt page again
  EXPECT_EQ(VE[1], "cd");
  EXPECT_EQ(VE[2], "ef");
}

TEST_F(PracticeTest, AFileThatCannotBeReadGivesAMessageAndANewPrompt) {
  struct Case {
    const char* name;
    int engheb;
    char digit;
    const char* make;            // "missing", "directory", or the file's bytes
    std::string message;         // UTF-8, screen order, ending at column 36 of row 18
    const char* second = "old";  // the line table's second entry after file 1
  } cases[] = {
      {"missing", 1, '5', "missing", "אצמנ אל fl5.eng ץבוקה"},
      {"missing, Hebrew, digit 0", 2, '0', "missing", "אצמנ אל fl10.heb ץבוקה"},
      {"a directory", 1, '6', "directory", "fl6.eng ץבוקה תא אורקל ןתינ אל"},
      // A file with no line to type reads as one that cannot be read.
      {"an empty file", 1, '7', "", "fl7.eng ץבוקה תא אורקל ןתינ אל"},
      {"line feeds only", 2, '8', "\n\n\n", "fl8.heb ץבוקה תא אורקל ןתינ אל", ""},
      {"CR LF only", 1, '9', "\r\n\r\n", "fl9.eng ץבוקה תא אורקל ןתינ אל", ""},
      {"a UTF-8 mark and line ends", 1, '4', "\xEF\xBB\xBF\r\n", "fl4.eng ץבוקה תא אורקל ןתינ אל"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Restart();
    ENGHEB = static_cast<Integer>(k.engheb);
    std::string ext = k.engheb == 1 ? ".eng" : ".heb";
    std::string bad = std::string("fl") + (k.digit == '0' ? "10" : std::string(1, k.digit)) + ext;
    if (std::string(k.make) == "directory")
      std::filesystem::create_directory(dir / bad);
    else if (std::string(k.make) != "missing")
      WriteFile(bad, k.make);
    WriteFile("fl1" + ext, "ok\r\n");
    for (int n = 1; n <= 30; ++n) VE[n] = "old", VH[n] = "old";
    PGNM = 414;
    keys.Press(std::string(1, k.digit));
    keys.Press("1");
    keys.Press("\x1b");
    keys.End();
    Console before_digit_1;
    int waits = 0;
    keys.on_wait = [&] {
      if (++waits == 2) before_digit_1 = con();
    };
    ASSERT_TRUE(RunPage());
    ASSERT_GE(waits, 2);
    int len = static_cast<int>(Utf8ToCp862(k.message).size());
    EXPECT_EQ(CellsText(before_digit_1, 37 - len, 18, len), k.message);
    EXPECT_EQ(TrimmedRow(before_digit_1, 18), k.message);
    EXPECT_EQ(before_digit_1.IOError(), 0);
    EXPECT_EQ(before_digit_1.CursorCol(), 15);
    EXPECT_EQ(before_digit_1.CursorRow(), 16);
    // Then the digit 1 opened its file as usual.
    EXPECT_EQ((k.engheb == 1 ? VE : VH)[1], "ok");
    EXPECT_EQ((k.engheb == 1 ? VE : VH)[2], k.second);
    EXPECT_EQ(IOResult(), 0);
  }
}

TEST_F(PracticeTest, AfterAMissingFileTheMenusGoOnWithoutAnErrorStop) {
  // Main menu 3 (English), language menu 6 (text practice), a missing file, then
  // file 1; Esc leaves the drill, PgDn the page, and 9 ends at the menu with 0.
  test::WriteBtDat(dir / "BT.DAT", test::NumberedRecords(110));
  WriteFile("fl1.eng", "ab\r\n");
  keys.Press(
      "36"
      "4"
      "1"
      "\x1b");
  keys.PgDn();
  keys.Press("9");
  // A zero result together with an empty key queue shows that the run went past the missing file
  // and used every scripted key before it ended.
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(keys.KeysLeft(), 0u);
}

}  // namespace
}  // namespace dk
