#include "progress/key_report.hpp"

#include <array>
#include <cstdio>
#include <vector>

#include "console/cp862.hpp"
#include "machine/layouts.hpp"
#include "machine/shown.hpp"
#include "progress/csv.hpp"
#include "progress/database.hpp"

namespace dk::progress {

namespace {

using keystats::KeyFigure;

constexpr int kWeakestShown = 5;
constexpr int kSpaceBarInside = 43;  // the space bar's width inside its outline

// The shade of each level: the character without colour, the 256-colour
// background with colour (pale yellow to deep orange, darker as a key is weaker;
// a light grey for too few keys, which also keeps its dots).
struct Shade {
  std::string_view mark;
  int background;
};
constexpr Shade kTooFew{"·", 252};
constexpr std::array<Shade, 4> kShades = {{{" ", 230}, {"░", 223}, {"▒", 215}, {"▓", 166}}};
constexpr std::array<std::string_view, 4> kShadeNames = {"strong", "near the limit", "weak",
                                                         "very weak"};

const Shade& ShadeOf(int shade) {
  if (shade < keystats::kStrong || shade > keystats::kVeryWeak) return kTooFew;
  return kShades[static_cast<std::size_t>(shade)];
}

// Rounded half away from zero (as in the report's tables).
long Rounded(double v) {
  double a = v < 0 ? -v : v;
  auto whole = static_cast<long>(a);
  if (a - static_cast<double>(whole) >= 0.5) ++whole;
  return v < 0 ? -whole : whole;
}

std::string Glyph(uint8_t c) {
  return Cp862ToUtf8(std::string_view(reinterpret_cast<const char*>(&c), 1));
}

// The inside of a key's box: `width` cells, `legend` in the middle (a single
// cell, or none), shaded.
std::string Inside(const std::string& legend, int width, int shade, bool colour) {
  const Shade& s = ShadeOf(shade);
  std::string out;
  // Without colour the shade is a character beside the legend; with colour a
  // background, and only a key with too few keys keeps its dots.
  std::string_view fill = !colour || shade == keystats::kNotEnoughData ? s.mark : " ";
  if (colour) out += "\x1b[48;5;" + std::to_string(s.background) + "m\x1b[38;5;16m";
  const int before = legend.empty() ? width : (width - 1) / 2;
  for (int i = 0; i < before; ++i) out += fill;
  if (!legend.empty()) {
    out += legend;
    for (int i = before + 1; i < width; ++i) out += fill;
  }
  if (colour) out += "\x1b[0m";
  return out;
}

// A swatch and its name for the legend line.
std::string Swatch(int shade, const std::string& name, bool colour) {
  // Appended piece by piece: GCC 12 warns (-Wrestrict) of its own inlined copy
  // for a literal joined to a string here.
  std::string s;
  if (colour)
    s = Inside("", 3, shade, true);
  else
    s.append(1, '[').append(ShadeOf(shade).mark).append(1, ']');
  s.append(1, ' ').append(name);
  return s;
}

void AppendKeyboard(std::string& out, bool english, const std::vector<KeyFigure>& figures,
                    bool colour) {
  std::array<int, kSpaceKey + 1> shade;
  shade.fill(keystats::kNotEnoughData);
  for (const KeyFigure& f : figures)
    if (f.key >= 1 && f.key <= kSpaceKey) shade[f.key] = f.shade;
  // Four rows of ten, each two columns further right, as the course draws them.
  for (int line = 1; line <= 4; ++line) {
    const std::string indent(static_cast<std::size_t>(2 * line + 1), ' ');
    std::string top = indent, middle = indent, bottom = indent;
    for (int m = 1; m <= 10; ++m) {
      const auto key = static_cast<uint8_t>((line - 1) * 10 + m);
      top += "┌───┐";
      middle += "│" + Inside(Glyph(KeyLegend(english, key)), 3, shade[key], colour) + "│";
      bottom += "└───┘";
    }
    out += top + "\n" + middle + "\n" + bottom + "\n";
  }
  std::string edge;
  for (int i = 0; i < kSpaceBarInside; ++i) edge += "─";
  const std::string indent(12, ' ');
  out += indent + "┌" + edge + "┐\n";
  out += indent + "│" + Inside("", kSpaceBarInside, shade[kSpaceKey], colour) + "│\n";
  out += indent + "└" + edge + "┘\n";
}

std::string Number(long v) { return std::to_string(v); }

// An error rate as a percentage: to a tenth under 10% (so that 5.2%, weak, does
// not read as the 5% of the limit), else whole.
std::string ErrorPercent(double rate) {
  const double percent = rate * 100;
  if (Rounded(percent * 10) >= 100) return Number(Rounded(percent)) + "%";
  const long tenths = Rounded(percent * 10);
  if (tenths == 0) return "0%";
  return Number(tenths / 10) + "." + Number(tenths % 10) + "%";
}

}  // namespace

void AppendKeySections(std::string& out, const keystats::KeyModel& model,
                       const ReportOptions& options) {
  const bool colour = options.colour && options.colour_256;
  const std::string bold = options.colour ? "\x1b[1m" : "", reset = options.colour ? "\x1b[0m" : "";
  for (bool english : {true, false}) {
    if (!model.HasKeys(english)) continue;
    std::vector<KeyFigure> figures = model.Figures(english);
    long typed = 0, errors = 0;
    for (const KeyFigure& f : figures) {
      typed += f.typed;
      errors += f.errors;
    }
    out += "\n" + bold + (english ? "English" : "Hebrew") + " keys: " + Number(typed) +
           (typed == 1 ? " key" : " keys") + " typed, " + Number(errors) + " wrong" + reset + "\n";
    AppendKeyboard(out, english, figures, colour);
    out += "   ";
    for (int s = keystats::kStrong; s <= keystats::kVeryWeak; ++s)
      out += Swatch(s, std::string(kShadeNames[static_cast<std::size_t>(s)]), colour) + "  ";
    out += Swatch(keystats::kNotEnoughData, "under " + Number(keystats::kEnoughKeys) + " keys",
                  colour) +
           "\n";
    out += "   Weak: under " + Number(model.target_rate()) +
           " keys/min or over 5% errors, the latest keys weighing most.\n";
    std::vector<KeyFigure> weak = keystats::WeakKeys(figures);
    if (weak.empty()) {
      bool judged = false;
      for (const KeyFigure& f : figures) judged = judged || f.enough_data;
      out += judged ? "No weak keys.\n"
                    : "No key typed " + Number(keystats::kEnoughKeys) + " times yet.\n";
      continue;
    }
    out += weak.size() > kWeakestShown
               ? "The five weakest keys of " + Number(static_cast<long>(weak.size())) + ":\n"
               : "Weakest keys:\n";
    for (std::size_t i = 0; i < weak.size() && i < kWeakestShown; ++i) {
      const KeyFigure& f = weak[i];
      std::string line = "  " + Shown(keystats::KeyName(f)) + ": ";
      line += f.keys_per_minute > 0 ? Number(Rounded(f.keys_per_minute)) : std::string("-");
      line += " keys/min, " + ErrorPercent(f.error_rate) + " errors";
      if (!f.typed_instead.empty()) {
        line += ", typed instead:";
        for (uint8_t c : f.typed_instead) {
          line += ' ';
          line += Glyph(c);
        }
      }
      out += line + "\n";
    }
  }
}

bool AddRecordedKeys(sqlite3* db, keystats::KeyModel& model, std::string& error) {
  int version = SchemaVersion(db, error);
  if (version < 0) return false;
  if (version < 3) return true;  // no keys were kept then
  // The file read through a memory map: no copy of its pages into the cache.
  Sqlite().exec(db, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
  const char* sql =
      "SELECT r.language = 'English', k.keys FROM result_keys k JOIN results r"
      " ON r.id = k.result_id ORDER BY r.ended_at, r.id";
  sqlite3_stmt* raw = nullptr;
  if (Sqlite().prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
    error = Cause(db);
    return false;
  }
  Stmt s(raw);
  int rc;
  while ((rc = Sqlite().step(s.get())) == SQLITE_ROW) {
    const void* blob = Sqlite().column_blob(s.get(), 1);
    const int bytes = Sqlite().column_bytes(s.get(), 1);
    if (blob == nullptr || bytes <= 0) continue;
    model.AddEncoded(
        Sqlite().column_int(s.get(), 0) == 1,
        std::string_view(static_cast<const char*>(blob), static_cast<std::size_t>(bytes)));
  }
  if (rc != SQLITE_DONE) {
    error = Cause(db);
    return false;
  }
  return true;
}

std::string KeysCsvHeader() {
  return "ended_at,front_end,language,drill,level,result,n,expected_key,expected,typed_key,"
         "typed,right,ms\r\n";
}

void AppendKeysCsvRows(std::string& out, const RecordedKeys& result) {
  // The result's own fields are the same on each of its lines: made once.
  const std::string head = CsvText(result.ended_at) + "," + CsvText(result.front_end) + "," +
                           CsvText(result.language) + "," + CsvText(result.drill) + "," +
                           std::to_string(result.level) + "," + std::to_string(result.result_id) +
                           ",";
  int n = 0;
  for (const KeyStroke& k : result.keys) {
    out += head;
    out += std::to_string(++n);
    out += ',';
    out += std::to_string(k.expected_key);
    out += ',';
    out += CsvText(Glyph(k.expected_char));
    out += ',';
    out += std::to_string(k.typed_key);
    out += ',';
    if (k.typed_char != 0) out += CsvText(Glyph(k.typed_char));
    out += ',';
    out += k.right ? '1' : '0';
    out += ',';
    out += std::to_string(k.ms);
    out += "\r\n";
  }
}

}  // namespace dk::progress
