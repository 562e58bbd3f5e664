// Daktilorama: a touch-typing course, in the terminal or in a window of its own.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drills/weak_keys.hpp"
#include "keystats/keystats.hpp"
#include "machine/crt.hpp"
#include "machine/files.hpp"
#include "machine/results.hpp"
#include "progress/after_run.hpp"
#include "progress/command.hpp"
#include "progress/database.hpp"
#include "progress/recorded_keys.hpp"
#include "progress/report.hpp"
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

// Runs `program` (the course, or the weak-key drill) on `platform` (the front end
// `name`), keeping its results in the database unless told not to, and gives the
// terminal or the window back on every way out; the exit code (a stop by a signal
// raises it again). The drills record each result as soon as it is known, before
// its row is drawn: a program closed or killed right after the last key keeps it.
template <class FrontEnd>
int RunCourse(FrontEnd& platform, const char* name, const dk::CommandLine& cl,
              const std::string& progress_db, const std::function<int()>& program) {
  dk::InstallPlatform(&platform);
  std::optional<dk::progress::SqliteResultStore> store;
  if (cl.record) {
    store.emplace(progress_db);
    dk::InstallResultStore(&*store, name);
  }
  int code = 0;
  try {
    code = program();
    platform.Restore();
    // A run that kept results ends with a line of today's figures and the
    // weakest keys, on the terminal given back.
    if (store && store->recorded() > 0) {
      dk::InstallResultStore(nullptr, {});
      store.reset();
      std::string line = dk::progress::AfterRunLine(progress_db, cl.target_rate);
      std::fputs(line.c_str(), stdout);
      std::fflush(stdout);
    }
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

// What --weak-keys practises: the weak keys of one course language, from every key
// recorded in the progress database.
struct WeakKeysPlan {
  bool english = false;
  std::vector<dk::WeakKey> keys;  // empty: too little data
};

// The course language of --weak-keys: the one asked for, else that of the latest
// result (Hebrew, the course's own first language, when there is none).
bool WeakKeysEnglish(const dk::CommandLine& cl, const std::string& progress_db) {
  if (cl.language != dk::CommandLine::Language::kRecent)
    return cl.language == dk::CommandLine::Language::kEnglish;
  std::vector<dk::progress::StoredResult> results;
  std::string error;
  if (::access(progress_db.c_str(), F_OK) != 0 ||
      !dk::progress::LoadResults(progress_db, results, error) || results.empty())
    return false;
  return results.back().language == "English";
}

// The weak keys of the language (WeakKeysOf) from every key recorded in the
// progress database. False with the cause when the database cannot be read; a
// missing database has no keys.
bool PlanWeakKeys(const dk::CommandLine& cl, const std::string& progress_db, WeakKeysPlan& plan,
                  std::string& error) {
  plan.english = WeakKeysEnglish(cl, progress_db);
  if (::access(progress_db.c_str(), F_OK) != 0) return true;
  dk::progress::Db db = dk::progress::OpenForReading(progress_db, error);
  if (!db) return false;
  dk::keystats::KeyModel model(cl.target_rate);
  const std::string language = plan.english ? "English" : "Hebrew";
  if (!dk::progress::ForEachRecordedKeys(
          db.get(),
          [&](const dk::progress::RecordedKeys& r) {
            if (r.language == language) model.Add(plan.english, r.keys);
          },
          error))
    return false;
  plan.keys = dk::WeakKeysOf(model, plan.english);
  return true;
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
  dk::CommandLine cl = dk::ParseCommandLine(
      args, []() -> const std::vector<std::string>& { return dk::DataDirs(); });
  if (cl.action != dk::CommandLine::Action::Run && cl.action != dk::CommandLine::Action::Progress &&
      cl.action != dk::CommandLine::Action::WeakKeys) {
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
    return dk::progress::PrintProgress(progress_db, {cl.csv, cl.keys, cl.target_rate});

  std::function<int()> program = [] { return dk::RunProgram(); };
  if (cl.action == dk::CommandLine::Action::WeakKeys) {
    auto plan = std::make_shared<WeakKeysPlan>();
    std::string error;
    if (!PlanWeakKeys(cl, progress_db, *plan, error)) {
      std::fprintf(stderr, "daktilorama: %s\n", error.c_str());
      return 1;
    }
    if (plan->keys.empty()) {
      std::printf(
          "daktilorama: too few keys recorded in the %s course to find weak keys (no key typed "
          "%d times yet): do the key-location and sequence drills first.\n",
          plan->english ? "English" : "Hebrew", dk::keystats::kEnoughKeys);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    program = [plan] { return dk::RunWeakKeyProgram(plan->keys, plan->english); };
  }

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
    return RunCourse(window, "window", cl, progress_db, program);
  }
  dk::term::TerminalPlatform terminal(dk::CON());
  return RunCourse(terminal, "terminal", cl, progress_db, program);
}
