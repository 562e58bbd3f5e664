// The course's data builder: lesson text sources to BT.DAT, practice text sources
// to the fl<N>.eng / fl<N>.heb files, and BT.DAT back to readable text. Sources are
// UTF-8 in logical order; the built files are code page 862 in screen order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dk::data {

// The columns a lesson line can reach: READTXDATA writes every record from column
// 5, and a record holds 72 characters.
inline constexpr int kFirstColumn = 5;
inline constexpr int kLastColumn = 76;
inline constexpr int kRecordChars = 72;
inline constexpr int kRecordSize = 75;
// The text area of a lesson page.
inline constexpr int kFirstRow = 2;
inline constexpr int kLastRow = 23;
// Records every page reads.
inline constexpr int kLastReadRecord = 109;

// Practice files: lines per file and characters per line the drill takes in full.
inline constexpr int kPracticeLines = 30;
inline constexpr int kPracticeLineChars = 41;

// One refusal, tied to the source line that caused it (line 0: the whole file).
struct Problem {
  std::string file;
  int line = 0;
  std::string what;
  std::string Format() const;  // "file:line: what"
};

// ---- Lesson text ----

// One record as built: its number, row, and code page 862 text in screen order,
// already padded with the blanks that put it at its column.
struct LessonRecord {
  int number = 0;
  int row = 0;
  std::string text;
  std::string file;  // where it was defined
  int line = 0;
  bool refused = false;  // its line was refused; the number is taken all the same
};

// Parses one lesson source. Each non-blank line that is not a comment ('#' first)
// reads
//     <record> <row> <place> | <text>
// where <place> is R (right-aligned, last character in column 76), R<n> (last
// character in column n), C (centred on the screen), or <n> (first character in
// column n); one blank after the bar is part of the separator and trailing blanks
// are dropped. A line with Hebrew letters is reordered as a right-to-left
// paragraph, any other line as left-to-right. The text may hold the direction
// marks {LRM}, {RLM}, {LRO}, {RLO} and {PDF} (the Unicode controls of those
// names): they steer the reordering ({LRO}J K L ;{PDF} keeps keys in keyboard
// order) and take no cell. Appends records and problems.
void ParseLessonSource(std::string_view source, const std::string& file,
                       std::vector<LessonRecord>& records, std::vector<Problem>& problems);

// Checks the records as a whole (no duplicates, none missing from 1 to the highest
// number or to 109) and lays them out as BT.DAT bytes. Record 0, when no source
// gives it, is empty. Returns the bytes; they are valid only when no problem was
// added.
std::string BuildBtDat(const std::vector<LessonRecord>& records, std::vector<Problem>& problems);

// BT.DAT as readable text: one line per record with its number, row, length and
// the line as the screen shows it (UTF-8, placed from column 5).
std::string PrintBtDat(std::string_view bytes);

// ---- Practice text ----

enum class Language { kEnglish, kHebrew };

// The key value a typed key stands for in the course's Hebrew judging: upper-cased,
// then the Hebrew legend of the first key whose English legend it is, or itself.
// Needs the legend vectors filled.
uint8_t TranslateToHebrew(uint8_t typed);

// Whether some key a learner can press (printable ASCII, keyboard in its Latin
// mode) is judged right for the code page 862 character c in that language.
// Needs the legend vectors filled.
bool Typable(Language lang, uint8_t c);

// Builds one practice file from its source: every line in code page 862, screen
// order, ended by CR LF. Refuses lines over 41 characters, more than 30 lines,
// empty lines or files, blanks at either end of a line, characters that cannot be
// typed in the language, and in Hebrew lines whose screen order, typed from the
// right, would not follow the reading order (numbers of several digits, Latin
// runs). Needs the legend vectors filled.
std::string BuildPracticeFile(std::string_view source, const std::string& file, Language lang,
                              std::vector<Problem>& problems);

// The language of a practice source by its name (fl<N>.eng.txt, fl<N>.heb.txt with
// N from 1 to 10); false when the name is none of these.
bool PracticeLanguageOf(std::string_view file_name, Language& lang);

}  // namespace dk::data
