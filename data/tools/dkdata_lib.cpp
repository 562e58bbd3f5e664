// The data builder's parsing, checks and layouts.
#include "dkdata_lib.hpp"

#include <fribidi.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>

#include "console/bidi.hpp"
#include "console/cp862.hpp"
#include "console/utf8.hpp"
#include "keyboard/model.hpp"
#include "machine/crt.hpp"
#include "varbl.hpp"

namespace dk::data {

namespace {

// Pads to at least four digits, so 0x5D0 gives U+05D0; the longest result, eight digits, still
// fits the buffer.
std::string Hex(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

// A character for a message: the glyph itself where it is printable, and its
// code point.
std::string Describe(char32_t cp) {
  std::string out;
  if (cp >= 0x20 && cp != 0x7F) {
    out += '\'';
    AppendUtf8(out, cp);
    out += "' ";
  }
  return out + "(" + Hex(cp) + ")";
}

// Tests the whole Unicode Hebrew block, points included. One such character is enough for
// PlaceLine to treat the line as a right-to-left paragraph.
bool IsHebrew(char32_t cp) { return cp >= 0x0590 && cp <= 0x05FF; }

// Direction marks a lesson line may carry, written as {NAME} in the source so that
// they can be seen; they steer the reordering and take no cell on the screen.
struct Mark {
  std::string_view name;
  const char* utf8;
};
constexpr Mark kMarks[] = {
    {"{LRM}", "\u200E"}, {"{RLM}", "\u200F"}, {"{LRO}", "\u202D"},
    {"{RLO}", "\u202E"}, {"{PDF}", "\u202C"},
};

// Must list the same code points as kMarks: CheckCodePage lets a character pass as a mark only
// through this test.
bool IsMark(char32_t cp) {
  return cp == 0x200E || cp == 0x200F || cp == 0x202C || cp == 0x202D || cp == 0x202E;
}

// Works on bytes, which is sound for UTF-8 because '{' cannot occur inside a multi-byte character.
// A name not in kMarks, such as {ABC}, stays in the text as it is.
std::string ReplaceMarks(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool hit = false;
    for (const Mark& m : kMarks) {
      if (text.substr(i, m.name.size()) == m.name) {
        out += m.utf8;
        i += m.name.size();
        hit = true;
        break;
      }
    }
    if (!hit) out += text[i++];
  }
  return out;
}

// The whole string must be the number: "12x", "+5", an empty string and a value too large for int
// all fail, while "-3" passes, so callers check the range themselves. After a failure v may still
// have changed, as "12x" stores 12.
bool ParseInt(std::string_view s, int& v) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size();
}

// The words are views into s and are valid only as long as its storage. Runs of blanks and tabs
// give no empty words.
std::vector<std::string_view> SplitWords(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

// Splits text into lines at LF; a last line without LF counts, an empty tail after
// the last LF does not.
std::vector<std::string_view> SplitLines(std::string_view text) {
  // Empty lines in the middle are kept, so a line's index plus one is its number in the source:
  // "a\n\nb" gives three lines. The views point into text.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Checks that every character of a decoded line is one code page 862 can show as
// a glyph; adds a problem for each one that is not.
bool CheckCodePage(const std::u32string& cps, const std::string& file, int line,
                   std::vector<Problem>& problems, bool marks_allowed = false) {
  // The loop goes on after a bad character, so one call reports all of them in the line.
  bool ok = true;
  for (char32_t cp : cps) {
    if (marks_allowed && IsMark(cp)) continue;
    if (cp < 0x20 || cp == 0x7F) {
      problems.push_back({file, line, "control character " + Describe(cp)});
      ok = false;
    } else if (UnicodeToCp862(cp) < 0) {
      problems.push_back({file, line, "character " + Describe(cp) + " is not in code page 862"});
      ok = false;
    }
  }
  return ok;
}

// The logical index of each character in visual order, for a right-to-left
// paragraph; empty when fribidi fails.
std::vector<FriBidiStrIndex> VisualToLogicalRtl(const std::u32string& cps) {
  // The result answers "which logical character stands at screen position v"; BuildPracticeFile
  // compares it with a plain reversal.
  std::vector<FriBidiChar> logical(cps.begin(), cps.end());
  std::vector<FriBidiChar> visual(logical.size());
  std::vector<FriBidiStrIndex> v2l(logical.size());
  FriBidiParType base = FRIBIDI_PAR_RTL;
  if (!fribidi_log2vis(logical.data(), static_cast<FriBidiStrIndex>(logical.size()), &base,
                       visual.data(), nullptr, v2l.data(), nullptr))
    return {};
  return v2l;
}

}  // namespace

std::string Problem::Format() const {
  if (line > 0) return file + ":" + std::to_string(line) + ": " + what;
  return file + ": " + what;
}

// ---- Lesson text ----

namespace {

// The meaning of the column depends on the kind: kRight takes it as the last character's column,
// kAt as the first character's, and kCentre does not use it.
enum class Place { kRight, kCentre, kAt };

// Reorders a lesson line and pads it to its column; an empty string and a
// problem when it does not fit between columns 5 and 76.
bool PlaceLine(const std::string& text, const std::u32string& cps, Place kind, int column,
               std::string& out, std::string& problem) {
  // Every character is in the code page but the marks, which become byte 0
  // here and are then dropped.
  const bool rtl = std::any_of(cps.begin(), cps.end(), IsHebrew);
  std::string visual = LogicalUtf8ToVisualCp862(
      text, rtl ? ParagraphDirection::kRightToLeft : ParagraphDirection::kLeftToRight, 0);
  // The marks must go before the length is taken, or they would count as cells and shift
  // right-aligned and centred text.
  visual.erase(std::remove(visual.begin(), visual.end(), '\0'), visual.end());
  const int n = static_cast<int>(visual.size());
  const std::string chars = "text of " + std::to_string(n) + " characters";
  if (n > kRecordChars) {
    problem = chars + " is longer than the 72 a line holds";
    return false;
  }
  // Empty text keeps this start whatever its place, so it gets no padding and the record's length
  // is 0.
  int start = kFirstColumn;
  if (n > 0) {
    // With n = 10, R gives 76 - 10 + 1 = 67 and C gives 41 - 5 = 36, so the centred text fills
    // columns 36 to 45. At the full 72 characters C starts at 41 - 36 = 5 and ends at 76, so
    // centred text that passed the length check fits.
    if (kind == Place::kRight)
      start = column - n + 1;
    else if (kind == Place::kCentre)
      start = 41 - (n + 1) / 2;
    else
      start = column;
  }
  // Only right-aligned text can fail here, since the caller has already checked the column: R10
  // with 8 characters would start in column 3.
  if (start < kFirstColumn) {
    problem = chars + " ending in column " + std::to_string(column) + " would start in column " +
              std::to_string(start) + ", left of column 5";
    return false;
  }
  // Only text placed by its first column can fail here: 10 characters from column 70 would end in
  // column 79.
  if (start + n - 1 > kLastColumn) {
    problem = chars + " from column " + std::to_string(start) + " ends in column " +
              std::to_string(start + n - 1) + ", beyond column 76";
    return false;
  }
  // The blanks carry the column, as a record has no field for it. Blanks and text together are at
  // most 72 bytes because the end column is at most 76. Nothing is added after the text.
  out = std::string(static_cast<std::size_t>(start - kFirstColumn), ' ') + visual;
  return true;
}

}  // namespace

// A line's checks add to problems without stopping at the first, so a single line can report a bad
// number, row and place together. Only a line without the bar or the three head words is dropped
// at once.
void ParseLessonSource(std::string_view source, const std::string& file,
                       std::vector<LessonRecord>& records, std::vector<Problem>& problems) {
  int line_no = 0;
  for (std::string_view line : SplitLines(source)) {
    ++line_no;
    // Lesson sources may end their lines with CR LF, unlike practice sources, where a CR is
    // refused.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;

    // Only the first bar separates; later ones belong to the text.
    std::size_t bar = line.find('|');
    std::vector<std::string_view> head =
        SplitWords(line.substr(0, bar == std::string_view::npos ? line.size() : bar));
    if (bar == std::string_view::npos || head.size() != 3) {
      problems.push_back({file, line_no, "expected '<record> <row> <place> | <text>'"});
      continue;
    }
    LessonRecord rec;
    rec.file = file;
    rec.line = line_no;
    bool ok = true;
    // Kept apart from ok because it alone decides whether the record can be stored at the end of
    // the loop: without a number there is nothing to file it under.
    const bool number_ok = ParseInt(head[0], rec.number) && rec.number >= 0 && rec.number <= 9999;
    if (!number_ok) {
      problems.push_back(
          {file, line_no, "record number '" + std::string(head[0]) + "' is not 0 to 9999"});
      ok = false;
    }
    if (!ParseInt(head[1], rec.row) || rec.row < kFirstRow || rec.row > kLastRow) {
      problems.push_back(
          {file, line_no,
           "row '" + std::string(head[1]) + "' is outside the text area, rows 2 to 23"});
      ok = false;
    }

    // The place: R, R<n>, C or <n>.
    Place kind = Place::kAt;
    // The default lies within the range, so C, which gives no column, passes the column check
    // below.
    int column = kFirstColumn;
    std::string_view place = head[2];
    bool place_ok = true;
    if (place == "C") {
      kind = Place::kCentre;
    } else if (!place.empty() && place[0] == 'R') {
      kind = Place::kRight;
      column = kLastColumn;
      if (place.size() > 1) place_ok = ParseInt(place.substr(1), column);
    } else {
      place_ok = ParseInt(place, column);
    }
    if (!place_ok || column < kFirstColumn || column > kLastColumn) {
      problems.push_back({file, line_no,
                          "place '" + std::string(place) +
                              "' is not R, R<column>, C or <column>, with columns 5 to 76"});
      ok = false;
    }

    // Only one leading blank goes with the bar; further ones stay and count towards the width.
    // Trailing blanks are cut before the marks are replaced, so a mark at the end protects the
    // blanks in front of it.
    std::string_view raw = line.substr(bar + 1);
    if (!raw.empty() && raw[0] == ' ') raw.remove_prefix(1);
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t')) raw.remove_suffix(1);
    const std::string text = ReplaceMarks(raw);
    std::u32string cps;
    // Decoding follows ReplaceMarks, so cps holds the marks as code points, as CheckCodePage and
    // PlaceLine expect.
    if (!DecodeUtf8Strict(text, cps)) {
      problems.push_back({file, line_no, "text is not valid UTF-8"});
      ok = false;
    } else if (!CheckCodePage(cps, file, line_no, problems, true)) {
      ok = false;
    }
    std::string problem;
    // PlaceLine relies on the checks above for its column range and code page, so it runs only
    // when they have all passed. When it refuses, rec.text stays empty.
    if (ok && !PlaceLine(text, cps, kind, column, rec.text, problem)) {
      problems.push_back({file, line_no, problem});
      ok = false;
    }
    // A refused line still takes its number, so it is not reported missing too.
    rec.refused = !ok;
    if (number_ok) records.push_back(std::move(rec));
  }
}

std::string BuildBtDat(const std::vector<LessonRecord>& records, std::vector<Problem>& problems) {
  // The map holds pointers into records, which must not change while it is in use. Its order also
  // gives the highest number at its end.
  std::map<int, const LessonRecord*> by_number;
  for (const LessonRecord& r : records) {
    // emplace keeps the record already there, so the later one is reported, with the place of the
    // first.
    auto [it, fresh] = by_number.emplace(r.number, &r);
    if (!fresh)
      problems.push_back({r.file, r.line,
                          "record " + std::to_string(r.number) + " is given twice; first at " +
                              it->second->file + ":" + std::to_string(it->second->line)});
  }
  // The file reaches at least record 109 even when the sources stop earlier, and each gap up to
  // there is reported. The check starts at 1, so a missing record 0 is accepted.
  int last = kLastReadRecord;
  if (!by_number.empty()) last = std::max(last, by_number.rbegin()->first);
  for (int n = 1; n <= last; ++n)
    if (by_number.find(n) == by_number.end())
      problems.push_back(
          {"BT.DAT", 0, "record " + std::to_string(n) + " is missing from the lesson sources"});

  // One more than last, as record 0 has its slot too: 110 records of 75 bytes make 8250 bytes. The
  // zero fill leaves an absent record with row 0 and length 0.
  std::string out(static_cast<std::size_t>(last + 1) * kRecordSize, '\0');
  for (const auto& [n, r] : by_number) {
    char* rec = out.data() + static_cast<std::size_t>(n) * kRecordSize;
    // Layout: the row in two bytes, low byte first, then the length, then up to 72 text bytes,
    // which makes 75. Record 5 starts at byte 375. The copy relies on PlaceLine's limit of 72; a
    // refused record has empty text.
    rec[0] = static_cast<char>(r->row & 0xFF);
    rec[1] = static_cast<char>((r->row >> 8) & 0xFF);
    rec[2] = static_cast<char>(r->text.size());
    std::copy(r->text.begin(), r->text.end(), rec + 3);
  }
  return out;
}

std::string PrintBtDat(std::string_view bytes) {
  std::string out = "# record row length |line from column 5|\n";
  // Counts whole records only; leftover bytes are reported after the loop.
  const std::size_t count = bytes.size() / kRecordSize;
  for (std::size_t n = 0; n < count; ++n) {
    // Read as unsigned bytes, so a length or a row byte above 127 does not turn negative.
    const auto* rec = reinterpret_cast<const uint8_t*>(bytes.data() + n * kRecordSize);
    // The row is a signed 16-bit value, so the bytes FF FF print as -1.
    const auto row = static_cast<int16_t>(static_cast<uint16_t>(rec[0] | (rec[1] << 8)));
    const int len = rec[2];
    char head[64];
    std::snprintf(head, sizeof head, "%6zu %4d %3d |", n, row, len);
    out += head;
    // The text is cut at 72 characters so that a larger length byte does not read into the next
    // record, while the head still shows the byte as stored.
    out += Cp862ToUtf8(std::string_view(reinterpret_cast<const char*>(rec + 3),
                                        static_cast<std::size_t>(std::min(len, kRecordChars))));
    out += '|';
    if (len > kRecordChars) out += "  # length byte above 72";
    out += '\n';
  }
  if (bytes.size() % kRecordSize != 0)
    out +=
        "# " + std::to_string(bytes.size() % kRecordSize) + " bytes after the last whole record\n";
  return out;
}

// ---- Practice text ----

uint8_t TranslateToHebrew(uint8_t typed) { return HebrewOfKey(UpCase(typed)); }

// Tries the 95 printable ASCII keys in turn. English compares both sides upper-cased, so 'a' and
// 'A' count as the same; Hebrew compares the translated key with c exactly.
bool Typable(Language lang, uint8_t c) {
  for (int t = 0x20; t <= 0x7E; ++t) {
    const auto key = static_cast<uint8_t>(t);
    if (lang == Language::kEnglish ? UpCase(key) == UpCase(c) : TranslateToHebrew(key) == c)
      return true;
  }
  return false;
}

// Faulty lines add problems and checking goes on, so the returned bytes may lack lines; use them
// only when no problem was added.
std::string BuildPracticeFile(std::string_view source, const std::string& file, Language lang,
                              std::vector<Problem>& problems) {
  const char* course = lang == Language::kHebrew ? "Hebrew" : "English";
  std::vector<std::string_view> lines = SplitLines(source);
  if (lines.empty()) {
    problems.push_back({file, 0, "no practice lines"});
    return {};
  }
  if (static_cast<int>(lines.size()) > kPracticeLines)
    problems.push_back(
        {file, kPracticeLines + 1,
         std::to_string(lines.size()) + " lines, more than the 30 a practice file holds"});

  std::string out;
  int line_no = 0;
  for (std::string_view line : lines) {
    ++line_no;
    if (line.find('\r') != std::string_view::npos) {
      problems.push_back(
          {file, line_no, "carriage return: practice sources end their lines with LF alone"});
      continue;
    }
    std::u32string cps;
    if (!DecodeUtf8Strict(line, cps)) {
      problems.push_back({file, line_no, "line is not valid UTF-8"});
      continue;
    }
    // The front and back tests below need at least one character.
    if (cps.empty()) {
      problems.push_back(
          {file, line_no, "empty line: it would give an exercise with nothing to type"});
      continue;
    }
    // Counts decoded characters, not UTF-8 bytes, so a Hebrew letter counts once. This and the
    // blank check do not skip the line, so its characters are still checked.
    if (static_cast<int>(cps.size()) > kPracticeLineChars)
      problems.push_back({file, line_no,
                          "line of " + std::to_string(cps.size()) +
                              " characters, more than the 41 an exercise shows"});
    if (cps.front() == U' ' || cps.back() == U' ')
      problems.push_back(
          {file, line_no, "line begins or ends with a blank, which the learner cannot see"});
    bool chars_ok = CheckCodePage(cps, file, line_no, problems);
    for (char32_t cp : cps) {
      const int b = UnicodeToCp862(cp);
      // Skipping these avoids a second report and keeps a negative code from being cast to a byte.
      if (b < 0 || cp < 0x20 || cp == 0x7F) continue;  // refused above
      if (!Typable(lang, static_cast<uint8_t>(b))) {
        problems.push_back(
            {file, line_no,
             "character " + Describe(cp) + " cannot be typed in the " + course + " course"});
        chars_ok = false;
      }
    }
    if (!chars_ok) continue;

    if (lang == Language::kHebrew) {
      // The drill takes a Hebrew line from its right end leftwards, so the screen
      // order must be the reading order reversed: a run that the reordering keeps
      // left-to-right (a number of several digits, say) would be typed backwards.
      std::vector<FriBidiStrIndex> v2l = VisualToLogicalRtl(cps);
      const std::size_t n = cps.size();
      for (std::size_t v = 0; v < v2l.size(); ++v) {
        if (static_cast<std::size_t>(v2l[v]) != n - 1 - v) {
          // The smaller of the two indexes is where the quoted text begins, 1 in that example,
          // giving "12". At most 8 characters are quoted, and the break limits this to one report
          // a line.
          std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(v2l[v]), n - 1 - v);
          std::string run;
          for (std::size_t k = from; k < n && k < from + 8; ++k) AppendUtf8(run, cps[k]);
          problems.push_back(
              {file, line_no,
               "typed from the right, the screen order near '" + run +
                   "' would not follow the reading order (a number of several digits?)"});
          chars_ok = false;
          break;
        }
      }
      if (!chars_ok) continue;
    }
    // Converts the source line itself, since the function takes logical UTF-8 and does the
    // reordering.
    out += LogicalUtf8ToVisualCp862(line, lang == Language::kHebrew
                                              ? ParagraphDirection::kRightToLeft
                                              : ParagraphDirection::kLeftToRight);
    out += "\r\n";
  }
  return out;
}

// Judges by the last path component, with '/' as the only separator. lang is set only when the
// result is true.
bool PracticeLanguageOf(std::string_view file_name, Language& lang) {
  std::size_t slash = file_name.find_last_of('/');
  if (slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
  if (file_name.size() < 2 || file_name.substr(0, 2) != "fl") return false;
  std::string_view rest = file_name.substr(2);
  std::size_t dot = rest.find('.');
  int number = 0;
  // ParseInt succeeds only on a non-empty string, so rest[0] exists when it is read. That test
  // refuses a leading zero, as in fl01, which would otherwise pass as 1.
  if (dot == std::string_view::npos || !ParseInt(rest.substr(0, dot), number) || number < 1 ||
      number > 10 || rest[0] == '0')
    return false;
  // Taken from the first dot, so the whole remainder must match: fl1.old.eng.txt is refused.
  std::string_view ext = rest.substr(dot);
  if (ext == ".eng.txt")
    lang = Language::kEnglish;
  else if (ext == ".heb.txt")
    lang = Language::kHebrew;
  else
    return false;
  return true;
}

}  // namespace dk::data
