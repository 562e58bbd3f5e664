// Daktilorama: a touch-typing course for the terminal.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "console/crt.hpp"
#include "console/files.hpp"
#include "console/terminal/terminal_platform.hpp"
#include "shell/menus.hpp"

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

}  // namespace

int main() {
  // The data folder beside the executable (the build folder's data/ for the
  // program built there) or the installed share folder. A copy of the program
  // elsewhere does not reach back into the build tree.
  std::string exe_dir = ExecutableDir();
  dk::DataDirs() = {exe_dir + "/data", exe_dir + "/../share/daktilorama", DK_INSTALL_DATA_DIR};

  dk::term::TerminalPlatform terminal(dk::CON());
  dk::InstallPlatform(&terminal);
  int code = 0;
  try {
    code = dk::RunProgram();
    terminal.Restore();
  } catch (const dk::ProgramStop& stop) {
    terminal.Restore();
    if (!stop.message.empty()) std::fprintf(stderr, "%s\n", stop.message.c_str());
    if (stop.signal != 0) {
      std::signal(stop.signal, SIG_DFL);
      std::raise(stop.signal);
    }
    code = stop.exit_code;
  }
  dk::InstallPlatform(nullptr);
  return code;
}
