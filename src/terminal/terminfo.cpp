// The terminfo reading: setupterm for $TERM, the strings and flags taken out, and
// the database's terminal released again (tiparm needs none of it later).
#include "terminal/terminfo.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace dk::term {

namespace {

std::string Cap(const char* name) {
  char* s = ::tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return StripPadding(s);
}

bool Flag(const char* name) { return ::tigetflag(const_cast<char*>(name)) > 0; }

int Number(const char* name) { return ::tigetnum(const_cast<char*>(name)); }

std::string Param(const std::string& cap, int a, int b = 0) {
  const char* s = ::tiparm(cap.c_str(), a, b);
  return s != nullptr ? std::string(s) : std::string();
}

// A parameterised string of the common plain form (text, "%i", "%p1%d", "%p2%d",
// "%%"), expanded without tiparm, which formats through printf and searches a
// cache of its own at every call: the cursor moves of every update use these.
struct Plain {
  struct Piece {
    std::string text;  // literal text, or empty for a parameter
    int param = 0;     // 1 or 2
  };
  std::vector<Piece> pieces;
  bool increment = false;  // %i: parameters counted from 1

  static bool Parse(const std::string& cap, Plain& out) {
    std::string text;
    for (std::size_t i = 0; i < cap.size(); ++i) {
      if (cap[i] != '%') {
        text += cap[i];
        continue;
      }
      std::string_view rest = std::string_view(cap).substr(i + 1);
      if (rest.starts_with("%")) {
        text += '%';
        i += 1;
      } else if (rest.starts_with("i")) {
        out.increment = true;
        i += 1;
      } else if (rest.starts_with("p1%d") || rest.starts_with("p2%d")) {
        if (!text.empty()) out.pieces.push_back({text, 0});
        text.clear();
        out.pieces.push_back({{}, rest[1] - '0'});
        i += 4;
      } else {
        return false;
      }
    }
    if (!text.empty()) out.pieces.push_back({text, 0});
    return true;
  }

  std::string Expand(int a, int b) const {
    std::string s;
    for (const Piece& p : pieces) {
      if (p.param == 0) {
        s += p.text;
      } else {
        int v = (p.param == 1 ? a : b) + (increment ? 1 : 0);
        s += std::to_string(v);
      }
    }
    return s;
  }
};

// A string with parameters as a function of them: the plain form directly, any
// other through tiparm.
std::function<std::string(int, int)> Expander(const std::string& cap) {
  Plain plain;
  if (Plain::Parse(cap, plain)) return [plain](int a, int b) { return plain.Expand(a, b); };
  return [cap](int a, int b) { return Param(cap, a, b); };
}

// A string with one parameter as a function of it; empty when the terminal has none.
std::function<std::string(int)> One(const char* name) {
  std::string cap = Cap(name);
  if (cap.empty()) return {};
  auto expand = Expander(cap);
  return [expand](int n) { return expand(n, 0); };
}

}  // namespace

bool LoadTermInfo(int fd, TermInfo& info, std::string& error) {
  int err = 0;
  if (::setupterm(nullptr, fd, &err) != OK) {
    const char* t = std::getenv("TERM");
    error =
        std::string("Daktilorama does not know the terminal type ") + (t ? t : "(TERM is not set)");
    return false;
  }
  TermCaps caps;
  std::string cup = Cap("cup");
  if (!cup.empty()) {
    caps.cup = Expander(cup);
    // Of the plain form, the address of the first cell is the shortest.
    if (Plain plain; Plain::Parse(cup, plain)) caps.cup_min = caps.cup(0, 0).size();
  }
  caps.cuf = One("cuf");
  caps.cub = One("cub");
  caps.cuu = One("cuu");
  caps.cud = One("cud");
  caps.ech = One("ech");
  if (std::string cr = Cap("cr"); !cr.empty()) caps.cr = cr;
  caps.cuf1 = Cap("cuf1");
  caps.cub1 = Cap("cub1");
  caps.cuu1 = Cap("cuu1");
  caps.cud1 = Cap("cud1");
  caps.el = Cap("el");
  caps.clear = Cap("clear");
  caps.sgr0 = Cap("sgr0");
  caps.bold = Cap("bold");
  caps.rev = Cap("rev");
  caps.bce = Flag("bce");
  info.rmam = Cap("rmam");
  info.smam = Cap("smam");
  caps.last_cell_scrolls = Flag("am") && !Flag("xenl") && info.rmam.empty();

  std::string setaf = Cap("setaf"), setab = Cap("setab");
  info.mode = ChooseColourMode(!setaf.empty() && !setab.empty(), Number("colors"), Number("pairs"));
  if (info.mode != ColourMode::kMono) {
    int n = info.mode == ColourMode::kSixteen ? 16 : 8;
    for (int c = 0; c < n; ++c) caps.setaf.push_back(Param(setaf, c));
    for (int c = 0; c < 8; ++c) caps.setab.push_back(Param(setab, c));
  }
  info.smcup = Cap("smcup");
  info.rmcup = Cap("rmcup");
  info.cnorm = Cap("cnorm");
  info.sgr0 = caps.sgr0;
  info.op = Cap("op");
  info.rows = Number("lines");
  info.cols = Number("cols");
  info.caps = caps;
  ::del_curterm(cur_term);
  if (!info.caps.cup) {
    error = "Daktilorama cannot move the cursor on this terminal type";
    return false;
  }
  return true;
}

}  // namespace dk::term
