// The terminfo reading: setupterm for $TERM, the strings and flags taken out, and
// the database's terminal released again (tiparm needs none of it later).
#include "terminal/terminfo.hpp"

#include <cstdlib>
#include <utility>

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace dk::term {

namespace {

// A string capability as the database has it, padding included; empty when the
// terminal has none.
std::string RawCap(const char* name) {
  char* s = ::tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

std::string Cap(const char* name) { return StripPadding(RawCap(name)); }

bool Flag(const char* name) { return ::tigetflag(const_cast<char*>(name)) > 0; }

int Number(const char* name) { return ::tigetnum(const_cast<char*>(name)); }

std::string Param(const std::string& cap, int a, int b = 0) {
  const char* s = ::tiparm(cap.c_str(), a, b);
  return s != nullptr ? std::string(s) : std::string();
}

// A string with parameters: of the plain form expanded without tiparm (which
// formats through printf and searches a cache of its own at every call; the
// cursor moves of every update use these), any other form through tiparm.
ParamString Expander(const std::string& cap) {
  if (auto plain = ParamString::Plain(cap)) return *plain;
  return ParamString::Of([cap](int a, int b) { return Param(cap, a, b); });
}

// A string with one parameter; empty when the terminal has none.
ParamString One(const char* name) {
  std::string cap = Cap(name);
  if (cap.empty()) return {};
  return Expander(cap);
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
  if (!cup.empty()) caps.cup = Expander(cup);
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
  info.flash = SplitPadding(RawCap("flash"));
  info.caps = caps;
  ::del_curterm(cur_term);
  if (!info.caps.cup) {
    error = "Daktilorama cannot move the cursor on this terminal type";
    return false;
  }
  return true;
}

}  // namespace dk::term
