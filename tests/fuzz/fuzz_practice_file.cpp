// Any bytes as a practice file, read into the line table of either language.
// The first input byte chooses the language (its low bit: 0 English, 1 Hebrew)
// and, with its second bit, whether the rest is the file as it is or, to reach
// the UTF-8 reading more often, its bytes from 0x80 up written as the UTF-8 of
// their code page 862 glyphs.
//
// Checked after every read:
// - IRN is 1 to 30, nothing is left pending and the file is closed;
// - only entries 1..IRN of the language's table changed: entry 0, the entries
//   past IRN and the other language's table keep what they held;
// - the lines are those of an independent split of the file: for code page 862,
//   lines end at a carriage return (with a line feed after it skipped), a line
//   feed alone is a character, Ctrl-Z or the end ends the file, the first 42
//   characters of each line are kept, and a last line without a line end
//   counts; a file without any carriage return ends lines at line feeds; a
//   UTF-8 file (mostly valid UTF-8 beyond ASCII) or a UTF-16 file (with its
//   byte order mark) also ends lines at a line feed alone, skips a byte order
//   mark and is converted line by line (the conversion of one line is the
//   reader's own, checked by the unit tests).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/bidi.hpp"
#include "console/cp862.hpp"
#include "drills/practice_file.hpp"
#include "drills/practice_text.hpp"
#include "machine/crt.hpp"
#include "machine/files.hpp"
#include "varbl.hpp"

namespace {

constexpr std::size_t kLines = 30;
constexpr std::size_t kLineChars = 42;
constexpr char kCtrlZ = 26;
constexpr std::string_view kSentinel = "\x01sentinel\x02";

// The file's lines as the course reads them, at most 30, each uncut.
std::vector<std::string> SplitLines(std::string_view body, bool lf_ends) {
  std::vector<std::string> lines(1);
  bool ended = false;  // the body ends just after a line end
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == 13 || (lf_ends && c == 10)) {
      if (c == 13 && i + 1 < body.size() && body[i + 1] == 10) ++i;
      lines.emplace_back();
      ended = true;
    } else {
      lines.back() += c;
      ended = false;
    }
  }
  if (ended) lines.pop_back();
  if (lines.size() > kLines) lines.resize(kLines);
  return lines;
}

// The first n characters (code points) of valid UTF-8.
std::string AsUtf8(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    char32_t cp = b < 0x80 ? b : dk::kCp862Glyph[b];
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int engheb = (data[0] & 1) ? 2 : 1;
  std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 2) file = AsUtf8(file);

  for (auto* table : {&dk::VE, &dk::VH})
    for (auto& line : *table) line = kSentinel;
  dk::ENGHEB = static_cast<dk::Integer>(engheb);
  dk::Assign(dk::SOURCEFILE, "fuzz.txt");
  dk::SOURCEFILE.data = file;
  dk::SOURCEFILE.pos = 0;
  dk::SOURCEFILE.open = true;

  dk::ReadPracticeLines();

  if (dk::IOResult() != 0 || dk::SOURCEFILE.open) std::abort();
  const int irn = dk::IRN;
  if (irn < 1 || irn > static_cast<int>(kLines)) std::abort();
  auto& mine = engheb == 1 ? dk::VE : dk::VH;
  auto& other = engheb == 1 ? dk::VH : dk::VE;
  for (const auto& line : other)
    if (line.View() != kSentinel) std::abort();
  if (mine[0].View() != kSentinel) std::abort();
  for (std::size_t n = static_cast<std::size_t>(irn) + 1; n < mine.size(); ++n)
    if (mine[n].View() != kSentinel) std::abort();

  // The expected lines.
  const dk::TextEncoding encoding = dk::PracticeEncoding(file);
  std::string text = file;
  if (encoding == dk::TextEncoding::kUtf16Le || encoding == dk::TextEncoding::kUtf16Be) {
    // Its byte-order mark left out; a file without one is UTF-16 all the same.
    std::string_view units(file);
    if (units.starts_with("\xFF\xFE") || units.starts_with("\xFE\xFF")) units.remove_prefix(2);
    text = dk::Utf16ToUtf8(units, encoding == dk::TextEncoding::kUtf16Be);
  }
  std::string_view body(text);
  body = body.substr(0, body.find(kCtrlZ));
  const bool utf8 = encoding != dk::TextEncoding::kCp862;
  if (utf8 && body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  const bool no_cr = body.find('\r') == std::string_view::npos;
  std::vector<std::string> want = SplitLines(body, utf8 || no_cr);
  if (want.size() != static_cast<std::size_t>(irn)) std::abort();
  const auto dir =
      engheb == 1 ? dk::ParagraphDirection::kLeftToRight : dk::ParagraphDirection::kRightToLeft;
  for (std::size_t n = 1; n <= want.size(); ++n) {
    std::string line = utf8 ? dk::PracticeLineToCp862(want[n - 1], kLineChars, dir) : want[n - 1];
    if (line.size() > kLineChars) line.resize(kLineChars);
    if (mine[n].View() != line) std::abort();
  }
  return 0;
}
