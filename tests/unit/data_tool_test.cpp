// The data builder: lesson source lines to records (placement, reordering, marks),
// the refusals with their line numbers, BT.DAT's layout and its printout, the rule
// of which characters a practice line may hold in each language, the practice
// files, and the command line's exit status and messages.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp862.hpp"
#include "dkdata_lib.hpp"
#include "support/course_fixture.hpp"
#include "varbl.hpp"

namespace dk {
namespace {

using data::Language;
using data::LessonRecord;
using data::Problem;

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

std::string S(std::string_view v) { return std::string(v); }

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += s;
  return out;
}

// Parses a source and expects exactly one record and no problem.
LessonRecord ParseOne(const std::string& source) {
  std::vector<LessonRecord> records;
  std::vector<Problem> problems;
  data::ParseLessonSource(source, "t.txt", records, problems);
  for (const Problem& p : problems) ADD_FAILURE() << p.Format();
  if (records.size() != 1) {
    ADD_FAILURE() << records.size() << " records from: " << source;
    return {};
  }
  return records[0];
}

std::vector<Problem> ParseProblems(const std::string& source) {
  std::vector<LessonRecord> records;
  std::vector<Problem> problems;
  data::ParseLessonSource(source, "t.txt", records, problems);
  return problems;
}

TEST(LessonSourceTest, PlacesAndReordersEachLine) {
  const std::string seventy_two(72, 'x');
  struct Case {
    std::string source;
    int row;
    std::string text;  // code page 862, screen order, with the leading blanks
  } cases[] = {
      {"1 2 5 | abc", 2, "abc"},
      {"1 23 10 | abc", 23, Blanks(5) + "abc"},
      {"1 4 R | abc", 4, Blanks(69) + "abc"},  // last character in column 76
      {"1 4 R70 | abc", 4, Blanks(63) + "abc"},
      {"1 4 C | abcd", 4, Blanks(34) + "abcd"},  // columns 39 to 42 of 1..80
      {"1 4 C | abc", 4, Blanks(34) + "abc"},    // an odd one a column left of centre
      {"1 4 R | " + seventy_two, 4, seventy_two},
      {"1 4 5 | " + seventy_two, 4, seventy_two},
      // Hebrew lines are right-to-left paragraphs; Latin runs and numbers keep
      // their order, brackets are mirrored.
      {"1 2 5 | אבג דה", 2, S("הד גבא"_cp)},
      {"1 2 5 | שלום, world 123!", 2, S("!world 123 ,םולש"_cp)},
      {"1 2 5 | (אב)", 2, S("(בא)"_cp)},
      {"1 2 5 | על ש ד", 2, S("ד ש לע"_cp)},
      // An override keeps a run as written, left to right; marks take no cell.
      {"1 2 5 | על {LRO}ש ד{PDF}", 2, S("ש ד לע"_cp)},
      {"1 2 5 | על J K L ; זה", 2, S("הז ; J K L לע"_cp)},
      {"1 2 5 | על {LRO}J K L ;{PDF} זה", 2, S("הז J K L ; לע"_cp)},
      {"1 2 5 | על A;", 2, S(";A לע"_cp)},
      {"1 2 5 | על A;{LRM}", 2, S("A; לע"_cp)},
      // The separator's blank and trailing blanks go; inner and leading ones stay.
      {"1 2 5 |  ab  c   ", 2, " ab  c"},
      {"1 2 5 |", 2, ""},
      {"1 2 R | ", 2, ""},
      {"  7   9   12   | a", 9, Blanks(7) + "a"},
      {"1 2 5 | a\r\n", 2, "a"},
      {"# a comment\n\n   \n1 2 5 | a # not a comment", 2, "a # not a comment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    LessonRecord r = ParseOne(c.source);
    EXPECT_EQ(r.row, c.row);
    EXPECT_EQ(r.text, c.text) << Cp862ToUtf8(r.text);
  }
}

TEST(LessonSourceTest, RefusesLinesThatDoNotFitOrCannotBeShown) {
  const std::string seventy(70, 'x');
  struct Case {
    std::string source;
    int line;
    std::string what;  // part of the message
  } cases[] = {
      {"1 2 5 | " + std::string(73, 'x'), 1, "73 characters is longer than the 72"},
      {"1 2 R | " + std::string(73, 'x'), 1, "longer than the 72"},
      {"1 2 10 | " + seventy, 1, "from column 10 ends in column 79, beyond column 76"},
      {"1 2 R70 | " + seventy, 1, "ending in column 70 would start in column 1, left of column 5"},
      {"1 1 5 | a", 1, "row '1' is outside the text area"},
      {"1 24 5 | a", 1, "row '24' is outside"},
      {"1 x 5 | a", 1, "row 'x' is outside"},
      {"1 2 4 | a", 1, "place '4' is not R, R<column>, C or <column>"},
      {"1 2 77 | a", 1, "place '77'"},
      {"1 2 L | a", 1, "place 'L'"},
      {"1 2 R80 | a", 1, "place 'R80'"},
      {"x 2 5 | a", 1, "record number 'x'"},
      {"-1 2 5 | a", 1, "record number '-1'"},
      {"1 2 5 a", 1, "expected '<record> <row> <place> | <text>'"},
      {"1 2 | a", 1, "expected"},
      {"# note\n1 2 5 | שָׁלוֹם", 2, "(U+05B8) is not in code page 862"},
      {"1 2 5 | 5 €", 1, "'€' (U+20AC) is not in code page 862"},
      {"1 2 5 | a\tb", 1, "control character (U+0009)"},
      {"1 2 5 | a\x07", 1, "control character (U+0007)"},
      {"1 2 5 | \xC3(", 1, "not valid UTF-8"},
      {"1 2 5 | \xC0\xA0", 1, "not valid UTF-8"},  // an overlong blank
      {"\n\n1 2 5 | a\n2 2 5 | " + std::string(80, 'y'), 4, "80 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::vector<Problem> problems = ParseProblems(c.source);
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].file, "t.txt");
    EXPECT_EQ(problems[0].line, c.line);
    EXPECT_NE(problems[0].what.find(c.what), std::string::npos) << problems[0].what;
    EXPECT_EQ(problems[0].Format().rfind("t.txt:" + std::to_string(c.line) + ": ", 0), 0u);
  }
}

// A source with records first..last, record n reading "R<n>" on row 2 + n % 22.
std::string NumberedSource(int first, int last) {
  std::string s;
  for (int n = first; n <= last; ++n)
    s += std::to_string(n) + " " + std::to_string(2 + n % 22) + " 5 | R" + std::to_string(n) + "\n";
  return s;
}

std::string Build(const std::vector<std::pair<std::string, std::string>>& sources,
                  std::vector<Problem>& problems) {
  std::vector<LessonRecord> records;
  for (const auto& [name, text] : sources) data::ParseLessonSource(text, name, records, problems);
  return data::BuildBtDat(records, problems);
}

TEST(LessonFileBuildTest, RecordsBackToBackWithRowLengthAndText) {
  std::vector<Problem> problems;
  // Two sources, records in any order; record 0 left out.
  std::string bytes = Build(
      {{"a.txt", NumberedSource(60, 109)}, {"b.txt", NumberedSource(1, 59) + "0 2 5 |"}}, problems);
  for (const Problem& p : problems) ADD_FAILURE() << p.Format();
  ASSERT_EQ(bytes.size(), 110u * 75u);
  auto rec = [&](int n) {
    return std::string_view(bytes).substr(static_cast<std::size_t>(n) * 75, 75);
  };
  EXPECT_EQ(rec(0), std::string(75, '\0').replace(0, 2, "\x02\x00", 2));
  EXPECT_EQ(static_cast<uint8_t>(rec(7)[0]), 9);
  EXPECT_EQ(static_cast<uint8_t>(rec(7)[1]), 0);
  EXPECT_EQ(static_cast<uint8_t>(rec(7)[2]), 2);
  EXPECT_EQ(rec(7).substr(3, 2), "R7");
  EXPECT_EQ(rec(109).substr(2, 5), "\x04R109");
  // The program's own reader sees the same record.
  TXT5 r = TXT5::FromBytes(reinterpret_cast<const uint8_t*>(rec(100).data()));
  EXPECT_EQ(r.LN, 2 + 100 % 22);
  EXPECT_EQ(r.TX.View(), "R100");

  // Record 0 is empty when no source gives it; records past 109 make the file longer.
  problems.clear();
  bytes = Build({{"a.txt", NumberedSource(1, 112)}}, problems);
  EXPECT_TRUE(problems.empty());
  ASSERT_EQ(bytes.size(), 113u * 75u);
  EXPECT_EQ(bytes.substr(0, 75), std::string(75, '\0'));
}

TEST(LessonFileBuildTest, RefusesDuplicateAndMissingRecords) {
  std::vector<Problem> problems;
  std::string with_dup = NumberedSource(1, 109) + "40 3 5 | again\n";
  Build({{"a.txt", with_dup}}, problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].Format(), "a.txt:110: record 40 is given twice; first at a.txt:40");

  // Missing records among 1 to 109, and a gap below a record past 109.
  problems.clear();
  Build({{"a.txt", NumberedSource(1, 56) + NumberedSource(58, 108) + NumberedSource(111, 111)}},
        problems);
  std::vector<std::string> messages;
  for (const Problem& p : problems) messages.push_back(p.Format());
  EXPECT_EQ(messages,
            (std::vector<std::string>{"BT.DAT: record 57 is missing from the lesson sources",
                                      "BT.DAT: record 109 is missing from the lesson sources",
                                      "BT.DAT: record 110 is missing from the lesson sources"}));

  // A refused line still holds its number: one problem, not a second "missing".
  problems.clear();
  std::string bad = NumberedSource(1, 109);
  bad.replace(bad.find("\n30 "), std::string("\n30 10").size(), "\n30 99");
  Build({{"a.txt", bad}}, problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].line, 30);
}

TEST(LessonFileBuildTest, PrintsEveryRecordAsTheScreenShowsIt) {
  std::vector<Problem> problems;
  std::string bytes = Build({{"a.txt", NumberedSource(1, 109) + "0 5 R | שלום"}}, problems);
  ASSERT_TRUE(problems.empty());
  // An odd length byte and a torn last record, as a damaged file might have.
  bytes[2 * 75 + 2] = static_cast<char>(80);
  bytes += "xyz";
  std::istringstream lines(data::PrintBtDat(bytes));
  std::vector<std::string> v;
  for (std::string l; std::getline(lines, l);) v.push_back(l);
  ASSERT_EQ(v.size(), 1u + 110u + 1u);
  EXPECT_EQ(v[1], "     0    5  72 |" + std::string(68, ' ') + "םולש|");
  EXPECT_EQ(v[2], "     1    3   2 |R1|");
  // Only the 72 character bytes a record has are shown.
  EXPECT_EQ(v[3], "     2    4  80 |R2" + std::string(70, ' ') + "|  # length byte above 72");
  EXPECT_EQ(v.back(), "# 3 bytes after the last whole record");
}

// The shared state at its start-up values, the legend vectors filled.
class PracticeRuleTest : public test::CourseTest {};

TEST_F(PracticeRuleTest, WhichCharactersEachCourseCanType) {
  struct Case {
    std::string_view ch;  // one code page 862 character
    bool english, hebrew;
  } cases[] = {
      {"a", true, false},
      {"Z", true, false},
      {"5", true, true},
      {" ", true, true},
      {"!", true, true},
      {"-", true, true},
      {"?", true, true},
      {"\"", true, true},
      {"(", true, true},
      {":", true, true},
      {"~", true, true},
      // Keys whose Hebrew legend differs: typable in Hebrew only as what some
      // key gives. ` has no key of its own there; the others come from Q, W,
      // ` and ' and /.
      {"`", true, false},
      {"/", true, true},
      {"'", true, true},
      {";", true, true},
      {",", true, true},
      {".", true, true},
      {"א"_cp, false, true},
      {"ש"_cp, false, true},
      {"ץ"_cp, false, true},
      {"ת"_cp, false, true},
      {"ñ"_cp, false, false},
      {"░"_cp, false, false},
      {"\x7f", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Cp862ToUtf8(c.ch));
    const auto b = static_cast<uint8_t>(c.ch[0]);
    EXPECT_EQ(data::Typable(Language::kEnglish, b), c.english);
    EXPECT_EQ(data::Typable(Language::kHebrew, b), c.hebrew);
  }
  // Over the whole code page: English takes the 95 printable ASCII characters;
  // Hebrew the 27 letters, 10 digits, the blank, the 26 signs that have no key
  // legend of their own and the 5 that the layout moves (/ ' ; , .).
  int english = 0, hebrew = 0;
  for (int b = 0; b < 256; ++b) {
    english += data::Typable(Language::kEnglish, static_cast<uint8_t>(b));
    hebrew += data::Typable(Language::kHebrew, static_cast<uint8_t>(b));
  }
  EXPECT_EQ(english, 95);
  EXPECT_EQ(hebrew, 27 + 10 + 1 + 26 + 5);
  for (int b = 0x80; b <= 0x9A; ++b)
    EXPECT_TRUE(data::Typable(Language::kHebrew, static_cast<uint8_t>(b))) << b;
}

TEST_F(PracticeRuleTest, TranslationOfTypedKeys) {
  struct Case {
    char typed;
    std::string_view hebrew;
  } cases[] = {{'a', "ש"_cp}, {'A', "ש"_cp}, {',', "ת"_cp}, {'`', ";"}, {'\'', ","},
               {'/', "."},    {'q', "/"},    {'w', "'"},    {' ', " "}, {'-', "-"}};
  for (const Case& c : cases)
    EXPECT_EQ(data::TranslateToHebrew(static_cast<uint8_t>(c.typed)),
              static_cast<uint8_t>(c.hebrew[0]))
        << c.typed;
}

TEST_F(PracticeRuleTest, BuildsLinesInScreenOrderWithCrLf) {
  struct Case {
    Language lang;
    std::string source;
    std::string built;
  } cases[] = {
      {Language::kEnglish, "Hello, world\nabc def\n", "Hello, world\r\nabc def\r\n"},
      {Language::kEnglish, "no line end", "no line end\r\n"},
      {Language::kHebrew, "שלום, עולם.\nאב גד", S(".םלוע ,םולש\r\nדג בא\r\n"_cp)},
      {Language::kHebrew, "פרק 3: (אב) - 'גד'", S("'דג' - (בא) :3 קרפ"_cp)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::vector<Problem> problems;
    std::string built = data::BuildPracticeFile(c.source, "t.txt", c.lang, problems);
    for (const Problem& p : problems) ADD_FAILURE() << p.Format();
    std::string expected = c.built;
    if (expected.size() < 2 || expected.substr(expected.size() - 2) != "\r\n") expected += "\r\n";
    EXPECT_EQ(built, expected) << Cp862ToUtf8(built);
  }
  // The limits themselves are allowed: 30 lines of 41 characters.
  std::string full;
  for (int k = 0; k < 30; ++k) full += std::string(41, 'x') + "\n";
  std::vector<Problem> problems;
  EXPECT_EQ(data::BuildPracticeFile(full, "t.txt", Language::kEnglish, problems).size(), 30u * 43u);
  EXPECT_TRUE(problems.empty());
}

TEST_F(PracticeRuleTest, RefusesWhatAnExerciseCannotTake) {
  std::string thirty_one;
  for (int k = 0; k < 31; ++k) thirty_one += "ab\n";
  struct Case {
    Language lang;
    std::string source;
    int line;
    std::string what;
  } cases[] = {
      {Language::kHebrew, "אב\nשלום abc", 2, "'a' (U+0061) cannot be typed in the Hebrew course"},
      {Language::kHebrew, "א`ב", 1, "'`' (U+0060) cannot be typed in the Hebrew course"},
      {Language::kEnglish, "ok\nשלום", 2, "(U+05E9) cannot be typed in the English course"},
      {Language::kEnglish,
       "ma\xC3\xB1"
       "ana",
       1, "'ñ' (U+00F1) cannot be typed in the English course"},
      {Language::kEnglish, "caf\xC3\xA9", 1, "(U+00E9) is not in code page 862"},
      {Language::kEnglish, "a\tb", 1, "control character (U+0009)"},
      {Language::kEnglish, std::string(42, 'x'), 1, "line of 42 characters, more than the 41"},
      {Language::kHebrew, Repeat("א", 42), 1, "line of 42 characters"},
      {Language::kEnglish, thirty_one, 31, "31 lines, more than the 30"},
      {Language::kEnglish, "a\n\nb", 2, "empty line"},
      {Language::kEnglish, "a\n\n", 2, "empty line"},
      {Language::kEnglish, "a\r\nb", 1, "carriage return"},
      {Language::kEnglish, "ok\n a", 2, "begins or ends with a blank"},
      {Language::kHebrew, "אב ", 1, "begins or ends with a blank"},
      {Language::kEnglish, "\xFF", 1, "not valid UTF-8"},
      {Language::kEnglish, "", 0, "no practice lines"},
      // Typed from the right end, the digits of 12 would come as 2 then 1.
      {Language::kHebrew, "יש 12 ילדים", 1, "would not follow the reading order"},
      {Language::kHebrew, "בשעה 10:30", 1, "would not follow the reading order"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::vector<Problem> problems;
    data::BuildPracticeFile(c.source, "t.txt", c.lang, problems);
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].line, c.line);
    EXPECT_NE(problems[0].what.find(c.what), std::string::npos) << problems[0].what;
  }
}

TEST(PracticeNameTest, LanguageFromTheSourceName) {
  struct Case {
    std::string name;
    bool ok;
    Language lang;
  } cases[] = {
      {"fl1.eng.txt", true, Language::kEnglish},
      {"data/practice/fl10.heb.txt", true, Language::kHebrew},
      {"fl7.heb.txt", true, Language::kHebrew},
      {"fl0.eng.txt", false, Language::kEnglish},
      {"fl11.heb.txt", false, Language::kEnglish},
      {"fl01.eng.txt", false, Language::kEnglish},
      {"fl3.heb", false, Language::kEnglish},
      {"fl3.txt", false, Language::kEnglish},
      {"x1.eng.txt", false, Language::kEnglish},
  };
  for (const Case& c : cases) {
    Language lang = Language::kEnglish;
    EXPECT_EQ(data::PracticeLanguageOf(c.name, lang), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(lang, c.lang) << c.name;
    }
  }
}

// The command line, as the build runs it: refusals on stderr as file:line, exit
// status 1 and no output file; success writes the file.
class DataCommandTest : public test::CourseTest {
 protected:
  int Run(const std::string& args) {
    const std::string cmd =
        std::string(DK_BINARY_DIR "/dkdata ") + args + " 2>" + (dir / "err").string();
    int status = std::system(cmd.c_str());
    std::ifstream in(dir / "err");
    std::ostringstream s;
    s << in.rdbuf();
    err = s.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
  }
  std::string err;
};

TEST_F(DataCommandTest, LessonsPracticeAndPrint) {
  Write("good.txt", NumberedSource(1, 109));
  Write("bad.txt", "# header\n110 30 5 | x\n");
  EXPECT_EQ(Run("lessons -o out.dat good.txt bad.txt"), 1);
  EXPECT_EQ(err, "bad.txt:2: row '30' is outside the text area, rows 2 to 23\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "out.dat"));

  EXPECT_EQ(Run("lessons -o out.dat good.txt"), 0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(std::filesystem::file_size(dir / "out.dat"), 110u * 75u);
  EXPECT_EQ(Run("print out.dat > printed.txt"), 0);
  std::ifstream printed(dir / "printed.txt");
  std::string header, first;
  std::getline(printed, header);
  std::getline(printed, first);
  EXPECT_EQ(first, "     0    0   0 ||");

  Write("fl2.heb.txt", "שלום\nabc\n");
  EXPECT_EQ(Run("practice fl2.heb.txt fl2.heb"), 1);
  EXPECT_EQ(err.substr(0, 14), "fl2.heb.txt:2:");
  EXPECT_FALSE(std::filesystem::exists(dir / "fl2.heb"));
  Write("fl2.heb.txt", "שלום\n");
  EXPECT_EQ(Run("practice fl2.heb.txt fl2.heb"), 0);
  EXPECT_EQ(std::filesystem::file_size(dir / "fl2.heb"), 6u);

  Write("notes.txt", "abc\n");
  EXPECT_EQ(Run("practice notes.txt out"), 1);
  EXPECT_NE(err.find("practice sources are named"), std::string::npos);
  EXPECT_EQ(Run("frobnicate"), 2);
}

}  // namespace
}  // namespace dk
