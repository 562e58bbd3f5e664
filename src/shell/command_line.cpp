#include "shell/command_line.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#ifndef DK_VERSION
#define DK_VERSION "unknown"
#endif

namespace dk {

namespace {

// An argument as it may be shown on a terminal: control bytes and DEL as \xNN,
// so a stray escape sequence in it cannot act on the user's terminal.
std::string Shown(std::string_view arg) {
  std::string out;
  for (unsigned char c : arg) {
    if (c < 0x20 || c == 0x7f) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The data folders that exist, each once, as plain absolute paths.
std::vector<std::string> ExistingDirs(const std::vector<std::string>& dirs) {
  std::vector<std::string> found;
  for (const std::string& d : dirs) {
    std::error_code ec;
    if (d.empty() || !std::filesystem::is_directory(d, ec)) continue;
    std::string canonical = std::filesystem::canonical(d, ec).string();
    if (ec) continue;
    if (std::find(found.begin(), found.end(), canonical) == found.end()) found.push_back(canonical);
  }
  return found;
}

std::string HelpText(const std::vector<std::string>& data_dirs) {
  std::string t =
      "Usage: daktilorama [--window | --terminal]\n"
      "       daktilorama [--help | --version]\n"
      "\n"
      "A touch-typing course for the Hebrew and English keyboard layouts, on an\n"
      "80x25 colour text screen: lessons with keyboard and hands pictures,\n"
      "key-location drills, timed sequence drills and text practice.\n"
      "Everything is done with the keys (digits at the menus, PgDn and PgUp\n"
      "between pages, Esc leaves a drill, 9 at a menu ends the course).\n"
      "Without --window or --terminal the course runs in the terminal when\n"
      "standard input and output are one, else in a window of its own.\n"
      "\n"
      "  --window    run in a window of its own (needs a graphical display)\n"
      "  --terminal  run in the terminal\n"
      "  --help      show this help and exit\n"
      "  --version   show the version and exit\n"
      "\n"
      "The lesson text BT.DAT and the practice files fl1.eng ... fl10.heb are read\n"
      "from the current directory, else from ";
  std::vector<std::string> dirs = ExistingDirs(data_dirs);
  if (dirs.empty()) {
    t += "the folder installed with the program\n(none was found).\n";
  } else {
    for (std::size_t i = 0; i < dirs.size(); ++i) {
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
  if (asked != CommandLine::FrontEnd::kAuto) return asked;
  return stdin_tty && stdout_tty ? CommandLine::FrontEnd::kTerminal
                                 : CommandLine::FrontEnd::kWindow;
}

CommandLine ParseCommandLine(std::span<const std::string_view> args,
                             const std::vector<std::string>& data_dirs) {
  using FrontEnd = CommandLine::FrontEnd;
  bool help = false, version = false;
  FrontEnd front_end = FrontEnd::kAuto;
  for (std::string_view a : args) {
    if (a == "--help") {
      help = true;
    } else if (a == "--version") {
      version = true;
    } else if (a == "--window" || a == "--terminal") {
      FrontEnd f = a == "--window" ? FrontEnd::kWindow : FrontEnd::kTerminal;
      if (front_end != FrontEnd::kAuto && front_end != f)
        return {CommandLine::Action::Refuse,
                "daktilorama: --window and --terminal cannot both be given (see daktilorama "
                "--help)\n",
                2};
      front_end = f;
    } else {
      return {CommandLine::Action::Refuse,
              "daktilorama: unknown argument '" + Shown(a) +
                  "'; the course takes only --window or --terminal (see daktilorama --help)\n",
              2};
    }
  }
  if (help) return {CommandLine::Action::Help, HelpText(data_dirs), 0};
  if (version)
    return {CommandLine::Action::Version, "Daktilorama " + std::string(Version()) + "\n", 0};
  CommandLine run;
  run.front_end = front_end;
  return run;
}

}  // namespace dk
