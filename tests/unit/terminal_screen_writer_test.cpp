// The screen writer against a model of a terminal: the bytes it writes, with the
// control strings of real terminfo entries, are played on the model, and the
// model must then show exactly the picture asked for (glyphs and the colours
// that can be seen), with the cursor where it was asked to be. Also what a typed
// key of the sequence drill costs in bytes.
#include "terminal/screen_writer.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/cp862.hpp"
#include "terminal/render_rules.hpp"
#include "terminal/terminfo.hpp"

namespace dk::term {
namespace {

// A terminal as the writer may find it: ECMA-48 cursor and erase controls, SGR,
// automatic margins with the delayed wrap (xenl) unless turned off with DECAWM,
// and erasing in the background colour when bce is on.
class ModelTerminal {
 public:
  struct Cell {
    char32_t glyph = U' ';
    Pen pen;
  };
  static constexpr int kRows = 25, kCols = 80;

  explicit ModelTerminal(bool bce) : bce_(bce) {}

  void Play(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        i = Escape(bytes, i + 1);
      } else if (b == '\r') {
        col_ = 0;
        pending_wrap_ = false;
        ++i;
      } else if (b == '\n') {
        LineFeed();
        pending_wrap_ = false;
        ++i;
      } else if (b == '\b') {
        col_ = std::max(col_ - 1, 0);
        pending_wrap_ = false;
        ++i;
      } else if (b == 0x0f || b == 0x0e || b == 0x07) {
        ++i;
      } else if (b < 0x20) {
        ADD_FAILURE() << "unexpected control byte " << int(b);
        ++i;
      } else {
        std::size_t at = i;
        char32_t cp = DecodeUtf8(bytes, i);
        if (cp == U'\uFFFD') ADD_FAILURE() << "bad UTF-8 at " << at;
        Print(cp);
      }
    }
  }

  const Cell& At(int row, int col) const {
    return cells_[static_cast<std::size_t>(row * kCols + col)];
  }
  int Row() const { return row_; }
  int Col() const { return col_; }
  bool Scrolled() const { return scrolled_; }

 private:
  Cell& Mut(int row, int col) { return cells_[static_cast<std::size_t>(row * kCols + col)]; }

  void LineFeed() {
    if (row_ == kRows - 1) {
      scrolled_ = true;
      for (int r = 0; r + 1 < kRows; ++r)
        for (int c = 0; c < kCols; ++c) Mut(r, c) = At(r + 1, c);
      for (int c = 0; c < kCols; ++c) Mut(kRows - 1, c) = Blank();
    } else {
      ++row_;
    }
  }

  Cell Blank() const {
    Cell c;
    if (bce_) c.pen.bg = pen_.bg;
    return c;
  }

  void Print(char32_t cp) {
    if (pending_wrap_ && autowrap_) {
      col_ = 0;
      LineFeed();
    }
    pending_wrap_ = false;
    Mut(row_, col_) = Cell{cp, pen_};
    if (col_ == kCols - 1) {
      pending_wrap_ = autowrap_;
    } else {
      ++col_;
    }
  }

  std::size_t Escape(const std::string& s, std::size_t i) {
    if (i >= s.size()) return i;
    char c = s[i];
    if (c == '(' || c == ')') return i + 2;  // character set: ignored
    if (c == 'M') {                          // reverse index
      pending_wrap_ = false;
      if (row_ > 0) {
        --row_;
      } else {
        scrolled_ = true;
      }
      return i + 1;
    }
    if (c != '[') {
      ADD_FAILURE() << "unexpected escape " << c;
      return i + 1;
    }
    ++i;
    bool priv = i < s.size() && s[i] == '?';
    if (priv) ++i;
    std::vector<int> p;
    int v = -1;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) {
      if (s[i] == ';') {
        p.push_back(v < 0 ? 0 : v);
        v = -1;
      } else {
        v = (v < 0 ? 0 : v * 10) + (s[i] - '0');
      }
      ++i;
    }
    if (v >= 0 || !p.empty()) p.push_back(v < 0 ? 0 : v);
    char final = i < s.size() ? s[i] : '?';
    ++i;
    if (priv) {
      if (!p.empty() && p[0] == 7) autowrap_ = final == 'h';
      return i;
    }
    Csi(final, p);
    return i;
  }

  void Csi(char final, const std::vector<int>& p) {
    auto arg = [&](std::size_t k, int def) { return k < p.size() && p[k] > 0 ? p[k] : def; };
    pending_wrap_ = false;
    switch (final) {
      case 'H':
        row_ = std::clamp(arg(0, 1), 1, kRows) - 1;
        col_ = std::clamp(arg(1, 1), 1, kCols) - 1;
        break;
      case 'A':
        row_ = std::max(row_ - arg(0, 1), 0);
        break;
      case 'B':
        row_ = std::min(row_ + arg(0, 1), kRows - 1);
        break;
      case 'C':
        col_ = std::min(col_ + arg(0, 1), kCols - 1);
        break;
      case 'D':
        col_ = std::max(col_ - arg(0, 1), 0);
        break;
      case 'd':
        row_ = std::clamp(arg(0, 1), 1, kRows) - 1;
        break;
      case 'G':
        col_ = std::clamp(arg(0, 1), 1, kCols) - 1;
        break;
      case 'X':
        for (int k = col_; k < std::min(col_ + arg(0, 1), kCols); ++k) Mut(row_, k) = Blank();
        break;
      case 'K':
        if (!p.empty() && p[0] != 0) ADD_FAILURE() << "EL " << p[0];
        for (int k = col_; k < kCols; ++k) Mut(row_, k) = Blank();
        break;
      case 'J':
        for (int r = 0; r < kRows; ++r)
          for (int k = 0; k < kCols; ++k)
            if (r > row_ || (r == row_ && k >= col_) || (!p.empty() && p[0] == 2))
              Mut(r, k) = Blank();
        break;
      case 'm':
        Sgr(p);
        break;
      case 'h':
      case 'l':
        break;  // modes (insert mode is never set)
      case 't':
        break;  // window title stack
      default:
        ADD_FAILURE() << "unexpected CSI " << final;
    }
  }

  void Sgr(std::vector<int> p) {
    if (p.empty()) p.push_back(0);
    for (std::size_t k = 0; k < p.size(); ++k) {
      int c = p[k];
      if (c == 0) {
        pen_ = Pen{};
      } else if (c == 1) {
        pen_.bold = true;
      } else if (c == 7) {
        pen_.reverse = true;
      } else if (c >= 30 && c <= 37) {
        pen_.fg = static_cast<int8_t>(c - 30);
      } else if (c >= 90 && c <= 97) {
        pen_.fg = static_cast<int8_t>(c - 90 + 8);
      } else if (c >= 40 && c <= 47) {
        pen_.bg = static_cast<int8_t>(c - 40);
      } else if (c >= 100 && c <= 107) {
        pen_.bg = static_cast<int8_t>(c - 100 + 8);
      } else if (c == 39) {
        pen_.fg = -1;
      } else if (c == 49) {
        pen_.bg = -1;
      } else if ((c == 38 || c == 48) && k + 2 < p.size() && p[k + 1] == 5) {
        (c == 38 ? pen_.fg : pen_.bg) = static_cast<int8_t>(p[k + 2]);
        k += 2;
      } else {
        ADD_FAILURE() << "unexpected SGR " << c;
      }
    }
  }

  bool bce_;
  std::array<Cell, kRows * kCols> cells_{};
  int row_ = 0, col_ = 0;
  Pen pen_;
  bool autowrap_ = true, pending_wrap_ = false, scrolled_ = false;
};

// What can be seen of a cell: a blank shows its backdrop only.
std::string Looks(char32_t glyph, const Pen& pen) {
  if (glyph == U' ') return "blank/" + std::to_string(Backdrop(pen));
  return std::to_string(static_cast<uint32_t>(glyph)) + "/" + std::to_string(pen.fg) + "/" +
         std::to_string(pen.bg) + "/" + std::to_string(pen.bold) + std::to_string(pen.reverse);
}

class ScopedTerm {
 public:
  explicit ScopedTerm(const char* term) {
    const char* old = getenv("TERM");
    if (old) old_ = old;
    setenv("TERM", term, 1);
  }
  ~ScopedTerm() {
    if (old_)
      setenv("TERM", old_->c_str(), 1);
    else
      unsetenv("TERM");
  }

 private:
  std::optional<std::string> old_;
};

std::optional<TermInfo> Load(const char* term) {
  ScopedTerm scoped(term);
  TermInfo info;
  std::string error;
  if (!LoadTermInfo(STDERR_FILENO, info, error)) return std::nullopt;
  return info;
}

// A writer and a model terminal set up as the front end sets them up: the
// alternate screen entered, automatic margins off where the terminal can, the
// screen cleared in light gray on black.
struct Rig {
  explicit Rig(const TermInfo& info) : writer(info.caps), term(info.caps.bce), mode(info.mode) {
    std::string out = info.rmam;
    writer.Clear(CellGlyph(' ', Attr::Make(7, 0, false), false, mode).pen, out);
    term.Play(out);
    bytes = 0;
  }
  void Draw(const std::array<std::array<Glyph, 80>, 25>& want, int crow, int ccol, uint32_t rows) {
    std::string out;
    for (int r = 0; r < 25; ++r)
      if (rows & (1u << r)) writer.DrawRow(r, want[static_cast<std::size_t>(r)].data(), out);
    writer.MoveTo(crow, ccol, out);
    bytes = out.size();
    last = out;
    term.Play(out);
  }
  // The glyphs the last update wrote: its bytes without control sequences.
  std::string Printed() const {
    std::string text;
    for (std::size_t i = 0; i < last.size(); ++i) {
      if (last[i] == '\x1b') {
        if (i + 1 < last.size() && last[i + 1] == '[') {
          for (i += 2; i < last.size() && !(last[i] >= '@' && last[i] <= '~');) ++i;
        } else {
          i += (i + 1 < last.size() && last[i + 1] == '(') ? 2 : 1;
        }
      } else if (static_cast<unsigned char>(last[i]) >= 0x20) {
        text += last[i];
      }
    }
    return text;
  }
  std::string last;
  ScreenWriter writer;
  ModelTerminal term;
  ColourMode mode;
  std::size_t bytes = 0;
};

using Picture = std::array<std::array<Glyph, 80>, 25>;

void ExpectShows(const Rig& rig, const Picture& want, int crow, int ccol, bool last_cell_scrolls,
                 int frame) {
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      if (last_cell_scrolls && r == 24 && c == 79) continue;  // never written there
      const Glyph& g = want[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      const ModelTerminal::Cell& got = rig.term.At(r, c);
      char32_t wanted = BlankByte(g.ch) ? U' ' : kCp862Glyph[g.ch];
      ASSERT_EQ(Looks(got.glyph, got.pen), Looks(wanted, g.pen))
          << "frame " << frame << ", row " << r << ", column " << c;
    }
  }
  ASSERT_FALSE(rig.term.Scrolled()) << "frame " << frame;
  ASSERT_EQ(rig.term.Row(), crow) << "frame " << frame;
  ASSERT_EQ(rig.term.Col(), ccol) << "frame " << frame;
}

// Random pictures in the way the course changes its screen: runs of text in one
// attribute (blinking ones in both phases), runs of blanks, cleared rectangles,
// now and then the bottom-right cell; each followed by the update of the rows
// touched and a cursor move.
TEST(ScreenWriterTest, RandomUpdatesShowOnRealTerminalTypes) {
  const char* types[] = {"xterm-256color", "tmux-256color", "screen", "xterm",
                         "linux",          "vt100",         "vt220"};
  int tried = 0;
  for (const char* type : types) {
    SCOPED_TRACE(type);
    std::optional<TermInfo> info = Load(type);
    if (!info) continue;  // not in this machine's terminfo
    ++tried;
    Rig rig(*info);
    std::mt19937 rng(1234);
    std::array<std::array<uint8_t, 80>, 25> ch{}, attr{};
    for (auto& row : ch) row.fill(' ');
    for (auto& row : attr) row.fill(Attr::Make(7, 0, false));
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int frame = 0; frame < 400; ++frame) {
      uint32_t rows = 0;
      int changes = 1 + pick(4);
      for (int k = 0; k < changes; ++k) {
        int kind = pick(10);
        int r = pick(25), c = pick(80);
        if (kind == 0) {  // a cleared rectangle
          int h = 1 + pick(6), w = 1 + pick(80 - c);
          uint8_t a = Attr::Make(pick(16), pick(8), false);
          for (int y = r; y < std::min(25, r + h); ++y) {
            for (int x = c; x < c + w; ++x) ch[y][x] = ' ', attr[y][x] = a;
            rows |= 1u << y;
          }
        } else if (kind == 1) {  // the bottom-right cell
          ch[24][79] = static_cast<uint8_t>(0xB0 + pick(0x30));
          attr[24][79] = Attr::Make(pick(16), pick(8), pick(2) == 1);
          rows |= 1u << 24;
        } else {  // a run of text in one attribute, sometimes blinking
          int len = 1 + pick(kind == 2 ? 40 : 6);
          uint8_t a = Attr::Make(pick(16), pick(8), pick(6) == 0);
          for (int x = c; x < std::min(80, c + len); ++x) {
            int g = pick(5);
            ch[r][x] = g == 0   ? ' '
                       : g == 1 ? static_cast<uint8_t>(0x80 + pick(27))
                       : g == 2 ? 0xCD
                                : static_cast<uint8_t>('a' + pick(26));
            attr[r][x] = a;
          }
          rows |= 1u << r;
        }
      }
      bool blink_off = frame % 7 >= 4;  // the phase changes now and then
      if (frame % 7 == 0 || frame % 7 == 4) rows = (1u << 25) - 1;
      Picture want;
      for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x)
          want[y][x] = CellGlyph(ch[y][x], attr[y][x], blink_off, rig.mode);
      int crow = pick(25), ccol = pick(80);
      rig.Draw(want, crow, ccol, rows);
      ExpectShows(rig, want, crow, ccol, info->caps.last_cell_scrolls, frame);
    }
  }
  ASSERT_GT(tried, 0) << "no terminfo entry found";
}

// An update that changes nothing sends nothing, and the same picture twice costs
// nothing the second time.
TEST(ScreenWriterTest, NothingChangedSendsNothing) {
  std::optional<TermInfo> info = Load("xterm-256color");
  if (!info) GTEST_SKIP() << "no xterm-256color entry";
  Rig rig(*info);
  Picture want;
  for (auto& row : want) row.fill(CellGlyph(' ', Attr::Make(7, 0, false), false, rig.mode));
  want[3][10] = CellGlyph('X', Attr::Make(14, 1, false), false, rig.mode);
  rig.Draw(want, 4, 1, 1u << 3);
  EXPECT_GT(rig.bytes, 0u);
  rig.Draw(want, 4, 1, (1u << 25) - 1);
  EXPECT_EQ(rig.bytes, 0u);
}

// A right key in the sequence drill: the done mark over the character typed, the
// pointer rubbed out (black on black) and drawn one column on, the cursor back at
// its place (2,5). English moves right from column 4, Hebrew left from column 44.
TEST(ScreenWriterTest, ARightKeyOfTheSequenceDrillCostsFewBytes) {
  struct Case {
    const char* name;
    int step;
    std::size_t max_bytes;
  } cases[] = {{"English", +1, 24}, {"Hebrew", -1, 24}};
  for (const char* type : {"xterm-256color", "tmux-256color"}) {
    std::optional<TermInfo> info = Load(type);
    if (!info) continue;
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(type) + " " + k.name);
      Rig rig(*info);
      const uint8_t yellow = Attr::Make(14, 0, false), red = Attr::Make(4, 0, false),
                    black = Attr::Make(0, 0, false);
      std::array<std::array<uint8_t, 80>, 25> ch{}, attr{};
      for (auto& row : ch) row.fill(' ');
      for (auto& row : attr) row.fill(Attr::Make(7, 0, false));
      const int seq_row = 7, ptr_row = 8;  // rows 8 and 9 of the screen
      for (int x = 3; x < 44; ++x)
        ch[seq_row][x] = static_cast<uint8_t>('a' + x % 26), attr[seq_row][x] = yellow;
      int ptr = k.step > 0 ? 3 : 43;
      ch[ptr_row][ptr] = 30;
      attr[ptr_row][ptr] = red;
      auto picture = [&] {
        Picture p;
        for (int y = 0; y < 25; ++y)
          for (int x = 0; x < 80; ++x) p[y][x] = CellGlyph(ch[y][x], attr[y][x], false, rig.mode);
        return p;
      };
      rig.Draw(picture(), 4, 1, (1u << 25) - 1);
      std::size_t most = 0;
      for (int key = 0; key < 30; ++key) {
        ch[seq_row][ptr] = 178, attr[seq_row][ptr] = red;  // the done mark
        attr[ptr_row][ptr] = black;                        // the pointer rubbed out
        ptr += k.step;
        ch[ptr_row][ptr] = 30, attr[ptr_row][ptr] = red;
        Picture want = picture();
        rig.Draw(want, 4, 1, (1u << seq_row) | (1u << ptr_row));
        ExpectShows(rig, want, 4, 1, false, key);
        // The only glyphs sent are the mark and the pointer; blanks may be written
        // over blanks on the way, when that is shorter than a cursor move.
        std::string glyphs = rig.Printed();
        std::erase(glyphs, ' ');
        EXPECT_EQ(glyphs, "▓▲") << "key " << key;
        most = std::max(most, rig.bytes);
      }
      EXPECT_LE(most, k.max_bytes);
    }
  }
}

TEST(ScreenWriterTest, GlyphBytesAreTheCodePageGlyphsInUtf8) {
  for (int b = 0; b < 256; ++b) {
    auto ch = static_cast<uint8_t>(b);
    std::string want;
    AppendUtf8(want, kCp862Glyph[ch]);
    EXPECT_EQ(std::string(GlyphUtf8(ch)), want) << b;
    EXPECT_EQ(BlankByte(ch), kCp862Glyph[ch] == U' ') << b;
  }
}

}  // namespace
}  // namespace dk::term
