// The program's command line: --help, --version and --progress answer and end;
// --no-progress and --progress-db FILE say where the course keeps its results;
// anything else is refused before the terminal is touched.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dk {

struct CommandLine {
  enum class Action { Run, Help, Version, Progress, Refuse };
  Action action = Action::Run;
  std::string
      text;  // what to print: to standard output for Help and Version, to standard error for Refuse
  int exit_code = 0;        // for everything but Run
  bool record = true;       // false: --no-progress
  std::string progress_db;  // --progress-db FILE; empty for the default file
  bool csv = false;         // --progress --csv
};

// `args` are the arguments after the program name; `data_dirs` the folders the
// data files are looked for in after the current directory (the help names the
// ones that exist).
CommandLine ParseCommandLine(std::span<const std::string_view> args,
                             const std::vector<std::string>& data_dirs);

// The version the program was built as.
std::string_view Version();

}  // namespace dk
