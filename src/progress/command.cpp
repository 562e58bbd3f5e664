/*
 * Measures the terminal and the date, lets ProgressCommand build the whole answer in memory, then
 * writes it, output before problems, and returns its exit code.
 */
#include "progress/command.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "progress/report.hpp"

namespace dk::progress {

namespace {

int TerminalWidth() {
  struct winsize ws {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  // Asked when standard output gives no size, as in a pipe; a value that atoi reads as 0 or less
  // falls through to 80.
  if (const char* cols = std::getenv("COLUMNS")) {
    int n = std::atoi(cols);
    if (n > 0) return n;
  }
  return 80;
}

// Colour on a terminal that has it, unless NO_COLOR asks for none.
bool Colour() {
  const char* no = std::getenv("NO_COLOR");
  if (no != nullptr && no[0] != '\0') return false;
  const char* term = std::getenv("TERM");
  if (term == nullptr || term[0] == '\0' || std::strcmp(term, "dumb") == 0) return false;
  return ::isatty(STDOUT_FILENO) == 1;
}

long Today() {
  auto now = std::chrono::system_clock::now();
  // Whole days since 1970-01-01 in UTC, the count DayNumber gives, so the two compare directly.
  return std::chrono::floor<std::chrono::days>(now).time_since_epoch().count();
}

}  // namespace

int PrintProgress(const std::string& db_path, bool csv) {
  ReportOptions options;
  options.width = TerminalWidth();
  options.colour = !csv && Colour();
  options.today = Today();
  ProgressOutput o = ProgressCommand(db_path, csv, options);
  std::fwrite(o.out.data(), 1, o.out.size(), stdout);
  // Standard output is buffered, so a full disk may show only at the flush.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::perror("daktilorama: write error");
    return 1;
  }
  std::fputs(o.err.c_str(), stderr);
  return o.exit_code;
}

}  // namespace dk::progress
