/*
 * Turns the program's arguments into one CommandLine value that the caller acts on. Parsing goes
 * in two stages: a loop reads the arguments left to right into local flags, then checks after it
 * refuse combinations that make no sense. Help, version and refusals come back as finished text
 * with an exit code, and nothing is printed here. The remaining cases return settings for a run,
 * the progress report or the weak-keys drill. A start that names no front end is settled
 * separately, from whether standard input and output are terminals.
 */
#include "shell/command_line.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "machine/shown.hpp"

#ifndef DK_VERSION
// Used when the build defines no version. A definition from the build must also be text that
// converts to a string_view and outlives the call to Version().
#define DK_VERSION "unknown"
#endif

namespace dk {

namespace {

// The data folders that exist, each once, as plain absolute paths.
std::vector<std::string> ExistingDirs(const std::vector<std::string>& dirs) {
  // The order of the input is kept, so the help names the folders in the order they were given.
  std::vector<std::string> found;
  for (const std::string& d : dirs) {
    struct stat st {};
    // The mode is read only after stat has succeeded. stat follows symbolic links, so a link to a
    // folder counts as a folder.
    if (d.empty() || ::stat(d.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    char* resolved = ::realpath(d.c_str(), nullptr);
    // realpath can still fail after stat succeeded, for example if the folder has just gone; that
    // folder is left out.
    if (resolved == nullptr) continue;
    std::string canonical = resolved;
    // realpath allocated the buffer with malloc, so it is copied first and then released with
    // free, not delete.
    std::free(resolved);
    // Comparing resolved paths catches different spellings: /a and /a/../a both become /a and are
    // listed once.
    if (std::find(found.begin(), found.end(), canonical) == found.end()) found.push_back(canonical);
  }
  return found;
}

std::string HelpText(const std::vector<std::string>& data_dirs) {
  std::string t =
      "Usage: daktilorama [--window | --terminal] [--no-progress | --progress-db FILE]\n"
      "                   [--visual-bell] [--target-rate N]\n"
      "       daktilorama [--help | --version]\n"
      "       daktilorama --progress [--csv [--keys]] [--progress-db FILE] [--target-rate N]\n"
      "       daktilorama --weak-keys [--hebrew | --english] [--window | --terminal]\n"
      "                   [--progress-db FILE] [--target-rate N]\n"
      "\n"
      "A touch-typing course for the Hebrew and English keyboard layouts, on an\n"
      "80x25 colour text screen: lessons with keyboard and hands pictures,\n"
      "key-location drills, timed sequence drills and text practice.\n"
      "Everything is done with the keys (digits at the menus, PgDn and PgUp\n"
      "between pages, Esc leaves a drill, 9 at a menu ends the course).\n"
      "Without --window or --terminal the course runs in the terminal when\n"
      "standard input and output are one, else in a window of its own.\n"
      "\n"
      "  --window            run in a window of its own (needs a graphical display)\n"
      "  --terminal          run in the terminal\n"
      "  --help              show this help and exit\n"
      "  --version           show the version and exit\n"
      "  --progress          show the results kept so far, a chart of the last\n"
      "                      30 days and the keys that hold you back, and exit;\n"
      "                      with --csv every result as CSV, with --csv --keys\n"
      "                      every key typed\n"
      "  --weak-keys         practise your weakest keys (of the language practised\n"
      "                      last, or --hebrew or --english), and exit\n"
      "  --target-rate N     the keys a minute a key must reach not to be weak\n"
      "                      (100)\n"
      "  --visual-bell       in the terminal, flash the screen at a wrong key\n"
      "  --no-progress       keep no results of this run\n"
      "  --progress-db FILE  keep and read results in FILE instead of\n"
      "                      $XDG_DATA_HOME/daktilorama/progress.sqlite\n"
      "                      (~/.local/share/daktilorama/progress.sqlite)\n"
      "\n"
      "The lesson text BT.DAT and the practice files fl1.eng ... fl10.heb are read\n"
      "from the current directory, else from ";
  std::vector<std::string> dirs = ExistingDirs(data_dirs);
  if (dirs.empty()) {
    t += "the folder installed with the program\n(none was found).\n";
  } else {
    for (std::size_t i = 0; i < dirs.size(); ++i) {
      // The last separator is " or ", the earlier ones commas: three folders read "A, B or C", two
      // read "A or B", and one has no separator.
      if (i > 0) t += i + 1 == dirs.size() ? " or " : ", ";
      t += dirs[i];
    }
    t += ".\n";
  }
  t += "See daktilorama(6) for the course, the keys and writing practice files.\n";
  return t;
}

}  // namespace

std::string_view Version() { return DK_VERSION; }

CommandLine::FrontEnd ChooseFrontEnd(CommandLine::FrontEnd asked, bool stdin_tty, bool stdout_tty) {
  // An explicit choice is returned as it is, without looking at the terminal flags.
  if (asked != CommandLine::FrontEnd::kAuto) return asked;
  // Both ends must be terminals: with output sent to a pipe, the choice is the window even if
  // input is a terminal.
  return stdin_tty && stdout_tty ? CommandLine::FrontEnd::kTerminal
                                 : CommandLine::FrontEnd::kWindow;
}

// An error found in the loop wins over --help, so "--help --bogus" is refused. The combination
// checks come after help and version, so "--help --csv" still shows the help.
CommandLine ParseCommandLine(std::span<const std::string_view> args,
                             const std::function<const std::vector<std::string>&()>& data_dirs) {
  // Builds the result from a fresh CommandLine, so options read before it do not leak into a help,
  // version or refusal answer.
  auto answer = [](CommandLine::Action action, std::string text, int exit_code) {
    CommandLine cl;
    cl.action = action;
    cl.text = std::move(text);
    cl.exit_code = exit_code;
    return cl;
  };
  auto refuse = [&](const std::string& why) {
    return answer(CommandLine::Action::Refuse,
                  "daktilorama: " + why + " (see daktilorama --help)\n", 2);
  };
  using FrontEnd = CommandLine::FrontEnd;
  bool help = false, version = false, progress = false, no_progress = false, csv = false;
  bool keys = false, weak_keys = false, visual_bell = false;
  // Empty optionals tell "not given" from a given value, which the checks after the loop and the
  // defaults in the header rely on.
  std::optional<int> target_rate;
  std::optional<CommandLine::Language> language;
  std::optional<std::string> db;
  FrontEnd front_end = FrontEnd::kAuto;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--help") {
      help = true;
    } else if (a == "--version") {
      version = true;
    } else if (a == "--progress") {
      progress = true;
    } else if (a == "--no-progress") {
      no_progress = true;
    } else if (a == "--csv") {
      csv = true;
    } else if (a == "--keys") {
      keys = true;
    } else if (a == "--weak-keys") {
      weak_keys = true;
    } else if (a == "--visual-bell") {
      visual_bell = true;
    } else if (a == "--hebrew" || a == "--english") {
      auto l = a == "--hebrew" ? CommandLine::Language::kHebrew : CommandLine::Language::kEnglish;
      // Repeating the same language is accepted; only two different ones conflict.
      if (language && *language != l) return refuse("--hebrew and --english cannot both be given");
      language = l;
    } else if (a == "--target-rate" || a.starts_with("--target-rate=")) {
      // The bare option is one character shorter than the prefix with "=", and substr throws past
      // the end. The min makes n empty there, while "--target-rate=250" gives "250".
      std::string_view n = a.substr(std::min(a.size(), std::string_view("--target-rate=").size()));
      if (a == "--target-rate") {
        if (i + 1 == args.size()) return refuse("--target-rate needs a number of keys a minute");
        // Advancing i consumes the value, so the loop does not read it again as an option.
        n = args[++i];
      }
      // Whole keys a minute, as the course's rates are: 1 to 1000.
      int value = 0;
      // At most four digits keeps value at 9999 or less, so the sum cannot overflow. "250" builds
      // 2, 25, 250; "0100" passes as 100, and "+50" fails on its sign.
      bool ok = !n.empty() && n.size() <= 4;
      for (std::size_t k = 0; ok && k < n.size(); ++k) {
        ok = n[k] >= '0' && n[k] <= '9';
        value = value * 10 + (n[k] - '0');
      }
      if (!ok || value < 1 || value > 1000)
        return refuse("--target-rate takes keys a minute from 1 to 1000, not '" + Shown(n) + "'");
      target_rate = value;
    } else if (a == "--window" || a == "--terminal") {
      FrontEnd f = a == "--window" ? FrontEnd::kWindow : FrontEnd::kTerminal;
      // The two at once is a contradiction, not a last-one-wins.
      if (front_end != FrontEnd::kAuto && front_end != f)
        return refuse("--window and --terminal cannot both be given");
      front_end = f;
    } else if (a == "--progress-db" || a.starts_with("--progress-db=")) {
      std::string_view file =
          a.substr(std::min(a.size(), std::string_view("--progress-db=").size()));
      if (a == "--progress-db") {
        if (i + 1 == args.size()) return refuse("--progress-db needs a file name");
        file = args[++i];
        // "--progress-db --progress" is a forgotten name, not a file called
        // --progress; such a name can still be given as --progress-db=--name.
        if (file.starts_with("--"))
          return refuse("--progress-db needs a file name, not '" + Shown(file) +
                        "' (for a file of that name: --progress-db=" + Shown(file) + ")");
      }
      // Catches both "--progress-db=" and a separate empty argument. An empty name must not get
      // through, because an empty progress_db stands for the default file.
      if (file.empty()) return refuse("--progress-db needs a file name");
      // Copied, since file only views the caller's argument text.
      db = std::string(file);
    } else {
      return refuse("unknown argument '" + Shown(a) + "'");
    }
  }
  if (help) return answer(CommandLine::Action::Help, HelpText(data_dirs()), 0);
  if (version)
    return answer(CommandLine::Action::Version, "Daktilorama " + std::string(Version()) + "\n", 0);
  // A file name counts as a conflict too, as it has no use when nothing is kept. If both are
  // given, the message names --progress.
  if (no_progress && (progress || db)) {
    return refuse(std::string("--no-progress and ") + (progress ? "--progress" : "--progress-db") +
                  " do not go together");
  }
  if (csv && !progress) return refuse("--csv goes with --progress");
  // With the check before it, --keys passes only when both --csv and --progress are present.
  if (keys && !csv) return refuse("--keys goes with --progress --csv");
  if (language && !weak_keys) return refuse("--hebrew and --english go with --weak-keys");
  if (weak_keys && progress) return refuse("--weak-keys and --progress do not go together");
  if (weak_keys && no_progress) return refuse("--weak-keys and --no-progress do not go together");
  if (visual_bell && progress) return refuse("--visual-bell and --progress do not go together");
  if (progress && front_end != FrontEnd::kAuto)
    return refuse(std::string(front_end == FrontEnd::kWindow ? "--window" : "--terminal") +
                  " and --progress do not go together");
  CommandLine cl;
  cl.front_end = front_end;
  if (progress) cl.action = CommandLine::Action::Progress;
  // Cannot overwrite Progress, because the two together were refused above.
  if (weak_keys) cl.action = CommandLine::Action::WeakKeys;
  cl.record = !no_progress;
  cl.csv = csv;
  cl.keys = keys;
  // When the option is absent the header's default of 100 stands; repeated options leave the last
  // value.
  if (target_rate) cl.target_rate = *target_rate;
  if (language) cl.language = *language;
  cl.visual_bell = visual_bell;
  if (db) cl.progress_db = *db;
  return cl;
}

}  // namespace dk
