// Daktilorama: a touch-typing course, in the terminal or in a window of its own.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/crt.hpp"
#include "machine/files.hpp"
#include "machine/results.hpp"
#include "progress/command.hpp"
#include "progress/store.hpp"
#include "shell/command_line.hpp"
#include "shell/menus.hpp"
#include "terminal/terminal_platform.hpp"
#include "window/window_platform.hpp"

namespace {

// The folder of the running executable, for an installed copy's share folder.
std::string ExecutableDir() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string p(buf, static_cast<std::size_t>(n));
  auto slash = p.rfind('/');
  return slash == std::string::npos ? std::string{} : p.substr(0, slash);
}

// Runs the course on `platform` (the front end `name`), keeping its results in
// the database unless told not to, and gives the terminal or the window back on
// every way out; the exit code (a stop by a signal raises it again). The drills
// record each result as soon as it is known, before its row is drawn: a program
// closed or killed right after the last key keeps it.
template <class FrontEnd>
int RunCourse(FrontEnd& platform, const char* name, const dk::CommandLine& cl,
              const std::string& progress_db) {
  dk::InstallPlatform(&platform);
  std::optional<dk::progress::SqliteResultStore> store;
  if (cl.record) {
    store.emplace(progress_db);
    dk::InstallResultStore(&*store, name);
  }
  int code = 0;
  try {
    code = dk::RunProgram();
    platform.Restore();
  } catch (const dk::ProgramStop& stop) {
    platform.Restore();
    if (!stop.message.empty()) std::fprintf(stderr, "%s\n", stop.message.c_str());
    if (stop.signal != 0) {
      std::signal(stop.signal, SIG_DFL);
      std::raise(stop.signal);
    }
    code = stop.exit_code;
  }
  dk::InstallResultStore(nullptr, {});
  dk::InstallPlatform(nullptr);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // The data folder beside the executable (the build folder's data/ for the
  // program built there) or the installed share folder, looked up only when a
  // data file is not in the current directory. A copy of the program elsewhere
  // does not reach back into the build tree.
  dk::SetDataDirsSource([] {
    std::string exe_dir = ExecutableDir();
    return std::vector<std::string>{exe_dir + "/data", exe_dir + "/../share/daktilorama",
                                    DK_INSTALL_DATA_DIR};
  });

  // --help, --version and --progress answer without touching the terminal; an
  // argument not known is refused and the course does not start.
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  dk::CommandLine cl = dk::ParseCommandLine(args, []() -> const std::vector<std::string>& { return dk::DataDirs(); });
  if (cl.action != dk::CommandLine::Action::Run && cl.action != dk::CommandLine::Action::Progress) {
    std::FILE* to = cl.action == dk::CommandLine::Action::Refuse ? stderr : stdout;
    std::fputs(cl.text.c_str(), to);
    if (std::fflush(to) != 0 || std::ferror(to)) {
      std::perror("daktilorama: write error");
      return 1;
    }
    return cl.exit_code;
  }
  std::string progress_db =
      cl.progress_db.empty() ? dk::progress::DefaultDatabasePath() : cl.progress_db;
  if (cl.action == dk::CommandLine::Action::Progress)
    return dk::progress::PrintProgress(progress_db, cl.csv);

  // A start from a terminal runs there; one from a desktop menu or a file manager
  // (no terminal on standard input and output) opens a window.
  if (dk::ChooseFrontEnd(cl.front_end, ::isatty(0) == 1, ::isatty(1) == 1) ==
      dk::CommandLine::FrontEnd::kWindow) {
    dk::window::WindowPlatform window(dk::CON());
    std::string error;
    if (!window.Open(error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    return RunCourse(window, "window", cl, progress_db);
  }
  dk::term::TerminalPlatform terminal(dk::CON());
  return RunCourse(terminal, "terminal", cl, progress_db);
}
