/*
 * Fits the progress report to standard output and prints it. PrintProgress fills the options from
 * the terminal and the environment, then ProgressCommand hands over text through the write
 * callback and in its returned output. Problems go to standard error only after standard output
 * has been flushed without error.
 */
#include "progress/command.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "progress/report.hpp"

namespace dk::progress {

namespace {

int TerminalWidth() {
  struct winsize ws {};
  // A pipe or file has no window size, so COLUMNS is tried next, then 80.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  if (const char* cols = std::getenv("COLUMNS")) {
    int n = std::atoi(cols);
    if (n > 0) return n;
  }
  return 80;
}

// Colour on a terminal that has it, unless NO_COLOR asks for none.
bool Colour() {
  const char* no = std::getenv("NO_COLOR");
  // NO_COLOR set to an empty string counts as not set.
  if (no != nullptr && no[0] != '\0') return false;
  const char* term = std::getenv("TERM");
  if (term == nullptr || term[0] == '\0' || std::strcmp(term, "dumb") == 0) return false;
  return ::isatty(STDOUT_FILENO) == 1;
}

// A terminal of 256 colours or more, by what it calls itself.
bool Colour256() {
  const char* colorterm = std::getenv("COLORTERM");
  if (colorterm != nullptr &&
      (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
    return true;
  const char* term = std::getenv("TERM");
  return term != nullptr &&
         (std::strstr(term, "256color") != nullptr || std::strstr(term, "direct") != nullptr);
}

long Today() {
  auto now = std::chrono::system_clock::now();
  return std::chrono::floor<std::chrono::days>(now).time_since_epoch().count();
}

}  // namespace

int PrintProgress(const std::string& db_path, const ProgressRequest& request) {
  ReportOptions options;
  options.width = TerminalWidth();
  // CSV gets no colour even on a colour terminal, and 256 colours are considered only once colour
  // is on.
  options.colour = !request.csv && Colour();
  options.colour_256 = options.colour && Colour256();
  options.today = Today();
  options.target_rate = request.target_rate;
  options.keys = request.keys;
  bool write_failed = false;
  // False tells the caller that a piece was not written in full.
  options.write = [&](std::string_view piece) {
    write_failed = std::fwrite(piece.data(), 1, piece.size(), stdout) != piece.size();
    return !write_failed;
  };
  ProgressOutput o = ProgressCommand(db_path, request.csv, options);
  std::fwrite(o.out.data(), 1, o.out.size(), stdout);
  // The stream's error flag stays set, so ferror also catches a failure of the unchecked fwrite
  // above. A failed write returns 1 whatever exit code the report gave.
  if (write_failed || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::perror("daktilorama: write error");
    return 1;
  }
  std::fputs(o.err.c_str(), stderr);
  return o.exit_code;
}

}  // namespace dk::progress
