// The terminal's description from the terminfo database: the control strings the
// screen writer and the start and end of a session use, and the colour mode.
// Kept apart because terminfo's header defines a macro for every capability name.
#pragma once

#include <string>
#include <vector>

#include "terminal/render_rules.hpp"
#include "terminal/screen_writer.hpp"

namespace dk::term {

struct TermInfo {
  TermCaps caps;
  ColourMode mode = ColourMode::kMono;
  std::string smcup, rmcup, cnorm, rmam, smam, sgr0, op;
  std::vector<TimedPiece> flash;  // the visual bell, with its delays; empty: none
};

// Reads the description of $TERM for the terminal on fd. False, with the reason in
// `error`, when the type is unknown or cannot be drawn on (no cursor addressing).
bool LoadTermInfo(int fd, TermInfo& info, std::string& error);

}  // namespace dk::term
