// Text practice's files: the practice file of the course language that a digit
// names, read into the practice lines, or the reason it cannot be on row 18.
#include <string>
#include <string_view>
#include <type_traits>

#include "console/bidi.hpp"
#include "console/cp862.hpp"
#include "course/pascal.hpp"
#include "drills/practice.hpp"
#include "drills/practice_file.hpp"
#include "drills/practice_text.hpp"
#include "machine/crt.hpp"
#include "machine/files.hpp"
#include "varbl.hpp"

namespace dk {

namespace {

// Messages for a practice file that cannot be used, in screen order around the
// file name: "the file <name> was not found", "cannot read the file <name>".
constexpr std::string_view kNotFoundLeft = "אצמנ אל "_cp;
constexpr std::string_view kNotFoundRight = " ץבוקה"_cp;
constexpr std::string_view kUnreadableRight = " ץבוקה תא אורקל ןתינ אל"_cp;

constexpr int kPracticeLines = static_cast<int>(VE.size()) - 1;
constexpr char kCtrlZ = 26;

// The rest of the current line, and its line end skipped: a carriage return
// with an optional line feed, or a line feed alone (UTF-8 files and files with
// Unix line ends).
std::string ReadAnyLine(TextFile& f) {
  std::size_t end = f.pos;
  while (end < f.data.size() && f.data[end] != 13 && f.data[end] != 10 && f.data[end] != kCtrlZ)
    ++end;
  std::string line = f.data.substr(f.pos, end - f.pos);
  f.pos = end;
  if (f.pos < f.data.size() && f.data[f.pos] == 13) ++f.pos;
  if (f.pos < f.data.size() && f.data[f.pos] == 10) ++f.pos;
  return line;
}

// A short message on row 18 about the file ST1 names.
void ShowFileMessage(const std::string& message) {
  GotoXY(2, 18);
  Write(std::string(72, ' '));
  TextColor(14);
  GotoXY(37 - static_cast<int>(message.size()), 18);  // ends under the prompt's right end
  Write(message);
  TextColor(15);
}

// The message for a file that could not be opened; clears the pending error so
// that the page and the menus go on.
void ShowFileError() {
  int code = IOResult();
  CON().ClearIOError();
  ShowFileMessage(code == 2 || code == 3 ? std::string(kNotFoundLeft) + std::string(ST1.View()) +
                                               std::string(kNotFoundRight)
                                         : std::string(ST1.View()) + std::string(kUnreadableRight));
}

// Whether the lines just read hold no character to type (an empty file, or one
// of line ends only): the drill would have no exercise to show.
bool NoLinesRead() {
  const auto& lines = ENGHEB == 1 ? VE : VH;
  for (int i = 1; i <= IRN; ++i)
    if (lines[i].Length() > 0) return false;
  return true;
}

}  // namespace

void ReadPracticeLines() {
  TextEncoding encoding = PracticeEncoding(SOURCEFILE.data);
  if (encoding == TextEncoding::kUtf16Le || encoding == TextEncoding::kUtf16Be) {
    std::string_view bytes = std::string_view(SOURCEFILE.data).substr(SOURCEFILE.pos);
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) bytes.remove_prefix(2);
    SOURCEFILE.data = Utf16ToUtf8(bytes, encoding == TextEncoding::kUtf16Be);
    SOURCEFILE.pos = 0;
  }
  std::string_view data = SOURCEFILE.data;
  std::string_view text = data.substr(0, data.find(kCtrlZ));
  bool utf8 = encoding != TextEncoding::kCp862;
  // A file without a single carriage return has Unix line ends (a plain ASCII
  // file saved by a Linux editor): its line feeds end lines. Files with CR LF are
  // read as the PC reads them, a lone line feed being a character.
  bool unix_lines = !utf8 && text.find('\r') == std::string_view::npos;
  if (utf8 && data.substr(SOURCEFILE.pos).starts_with("\xEF\xBB\xBF")) SOURCEFILE.pos += 3;
  ParagraphDirection dir =
      ENGHEB == 1 ? ParagraphDirection::kLeftToRight : ParagraphDirection::kRightToLeft;
  auto& lines = ENGHEB == 1 ? VE : VH;
  constexpr std::size_t kLineChars = std::remove_reference_t<decltype(lines[1])>::Capacity();
  IRN = 1;
  do {
    if (utf8) {
      // Cut in reading order, so a long line keeps its beginning, then reorder.
      lines[IRN] = PracticeLineToCp862(ReadAnyLine(SOURCEFILE), kLineChars, dir);
    } else if (unix_lines) {
      lines[IRN] = ReadAnyLine(SOURCEFILE);
    } else {
      Read(SOURCEFILE, lines[IRN]);
      ReadLn(SOURCEFILE);
    }
    Inc(IRN);
  } while (!Eof(SOURCEFILE) && IRN <= kPracticeLines);  // lines past the 30th are ignored
  Dec(IRN);
  Close(SOURCEFILE);
}

bool LoadPracticeFile() {
  ST3 = ST1 == "0" ? std::string_view("10") : ST1.View();
  ST1 = "fl" + std::string(ST3.View()) + (ENGHEB == 1 ? ".eng" : ".heb");
  Assign(SOURCEFILE, ST1.View());
  Reset(SOURCEFILE, kPracticeFileBytes);
  if (IOResult() != 0) {
    ShowFileError();
    return false;
  }
  ReadPracticeLines();
  if (!NoLinesRead()) return true;
  // A file with no line to type reads as one that cannot be read.
  ShowFileMessage(std::string(ST1.View()) + std::string(kUnreadableRight));
  return false;
}

}  // namespace dk
