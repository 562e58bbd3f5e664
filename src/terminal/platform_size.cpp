// The terminal's size: taken from the kernel, the environment or the terminal's
// own answer; a window too small for the course asked to grow (and given its size
// back on the way out); the course drawn when it fits, else the too-small message
// in the terminal's own cells.
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "terminal/platform_impl.hpp"

namespace dk::term {

namespace {

// xterm's control asking the window for a size in characters.
std::string WindowSize(int rows, int cols) {
  return "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(cols) + "t";
}

// Asked for the size, a terminal answers within this time or not at all.
constexpr int kSizeAnswerMs = 300;

}  // namespace

// The size of the terminal: the kernel's, else LINES and COLUMNS, else the
// terminal's answer to where the cursor goes at the far corner (a serial line),
// else a size that holds the course (better than refusing for ever).
void TerminalPlatform::Impl::TakeSize() {
  struct winsize ws {};
  TermSize kernel;
  if (::ioctl(out_fd, TIOCGWINSZ, &ws) == 0) kernel = {ws.ws_row, ws.ws_col};
  TermSize size = ChooseTermSize(kernel, std::getenv("LINES"), std::getenv("COLUMNS"));
  if (!size.Known() && !AskSize(size)) size = {Console::kRows, Console::kCols};
  term_rows = size.rows;
  term_cols = size.cols;
}

bool TerminalPlatform::Impl::AskSize(TermSize& size) {
  WriteAll(kAskSize);
  std::string got;
  int64_t until = MonotonicNs() + static_cast<int64_t>(kSizeAnswerMs) * 1000000;
  for (int64_t now = MonotonicNs(); now < until; now = MonotonicNs()) {
    struct pollfd p {
      in_fd, POLLIN, 0
    };
    int64_t d = until - now;
    struct timespec ts {
      static_cast<time_t>(d / 1000000000), static_cast<long>(d % 1000000000)
    };
    if (::ppoll(&p, 1, &ts, nullptr) <= 0) continue;
    char buf[256];
    ssize_t n = ::read(in_fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
    if (ParseSizeReport(got, size, early_input)) return true;
  }
  early_input = got;  // typed keys, or an answer too late to use
  return false;
}

// What takes the terminal over: screen and modes, and a request to grow a window
// too small for the course (a new terminal window is often 80x24), with xterm's
// window-size control, which xterm and VTE terminals honour and others ignore;
// the resize arrives as SIGWINCH. Not inside tmux, whose panes are not windows.
std::string TerminalPlatform::Impl::Entry() {
  std::string out = enter;
  asked_rows = asked_cols = 0;
  if (!inside_tmux && term_rows > 0 && term_cols > 0 &&
      (term_rows < Console::kRows || term_cols < Console::kCols)) {
    first_rows = term_rows;
    first_cols = term_cols;
    asked_rows = std::max(term_rows, Console::kRows);
    asked_cols = std::max(term_cols, Console::kCols);
    out += WindowSize(asked_rows, asked_cols);
  }
  return out;
}

// What gives the terminal back: without an alternate screen the course's screen
// stays, and the shell goes on below it; a window grown for the course gets its
// own size back, unless the user has resized it since.
std::string TerminalPlatform::Impl::Exit() {
  std::string out = rmcup.empty()
                        ? writer->Caps().cup(std::max(term_rows, 1) - 1, 0) + "\r\n" + exit_tail
                        : rmcup + exit_tail;
  if (asked_rows > 0 && term_rows == asked_rows && term_cols == asked_cols)
    out += WindowSize(first_rows, first_cols);
  return out;
}

// Takes in the terminal's size: the console, or the message when it is too small.
void TerminalPlatform::Impl::ApplySize() {
  too_small = term_rows < Console::kRows || term_cols < Console::kCols;
  if (too_small) {
    // In the terminal's own cells, outside the console: the Hebrew line is sent
    // as it stands on the screen, which the terminal keeps (its reordering was
    // turned off on the way in). The last column stays unwritten, so nothing wraps.
    const std::array<std::string, 2> lines = TooSmallLines(term_cols, term_rows, term_cols - 1);
    writer->Clear(Pen{}, pending);
    pending += lines[0];
    if (term_rows >= 2) {
      pending += writer->Caps().cup(1, 0);
      pending += lines[1];
    }
    writer->Forget();
    Flush();
  } else {
    writer->Clear(plain, pending);
    con.MarkAllDirty();
    Render();
  }
}

void TerminalPlatform::Impl::Resize() {
  struct winsize ws {};
  if (::ioctl(out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    term_rows = ws.ws_row;
    term_cols = ws.ws_col;
  }
  ApplySize();
}

}  // namespace dk::term
