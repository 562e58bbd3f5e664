// The program's command line: --help, --version and --progress answer and end;
// --weak-keys runs the drill of the learner's weakest keys and ends; --window or
// --terminal choose where the course runs; --no-progress and --progress-db FILE
// say where the course keeps its results; anything else is refused before the
// terminal or a window is touched.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dk {

struct CommandLine {
  enum class Action { Run, Help, Version, Progress, WeakKeys, Refuse };
  // The course language of --weak-keys: kRecent is the one practised last.
  enum class Language { kRecent, kHebrew, kEnglish };
  // Where the course runs: kAuto is the terminal when standard input and output
  // are terminals, else a window.
  enum class FrontEnd { kAuto, kTerminal, kWindow };
  Action action = Action::Run;
  std::string
      text;  // what to print: to standard output for Help and Version, to standard error for Refuse
  int exit_code = 0;                     // for everything but Run
  bool record = true;                    // false: --no-progress
  std::string progress_db;               // --progress-db FILE; empty for the default file
  bool csv = false;                      // --progress --csv
  bool keys = false;                     // --progress --csv --keys: every key, not every result
  int target_rate = 100;                 // --target-rate N: keys a minute a strong key reaches
  Language language = Language::kRecent;  // --weak-keys --hebrew / --english
  bool visual_bell = false;              // --visual-bell: the terminal flashes at a wrong key
  FrontEnd front_end = FrontEnd::kAuto;  // --window, --terminal
};

// `args` are the arguments after the program name; `data_dirs` gives the folders
// the data files are looked for in after the current directory (the help names
// the ones that exist); it is called only for the help.
CommandLine ParseCommandLine(std::span<const std::string_view> args,
                             const std::function<const std::vector<std::string>&()>& data_dirs);

// The front end a kAuto start runs in, given whether standard input and output
// are terminals.
CommandLine::FrontEnd ChooseFrontEnd(CommandLine::FrontEnd asked, bool stdin_tty, bool stdout_tty);

// The version the program was built as.
std::string_view Version();

}  // namespace dk
