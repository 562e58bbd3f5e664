/*
 * Loads the SQLite library at run time and fills one process-wide table with its functions. Both
 * accessors go through the same once-flag, so whichever is called first does the loading. The
 * outcome then stays for the run: a usable table, or a failure text that one accessor returns and
 * the other aborts on.
 */
#include "progress/sqlite_api.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

namespace dk::progress {

namespace {

SqliteApi api;
std::string failure;
std::once_flag once;

void Load() {
  // The soname of Debian's libsqlite3-0, which the package depends on.
  void* lib = ::dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    const char* why = ::dlerror();
    failure = std::string("cannot load the SQLite library: ") + (why != nullptr ? why : "");
    return;
  }
// For step this looks up sqlite3_step and stores it in api.step; failure keeps the first missing
// name.
#define DK_SQLITE_RESOLVE(name)                                                    \
  api.name = reinterpret_cast<decltype(api.name)>(::dlsym(lib, "sqlite3_" #name)); \
  if (api.name == nullptr && failure.empty()) failure = "the SQLite library lacks sqlite3_" #name;
  DK_SQLITE_FUNCTIONS(DK_SQLITE_RESOLVE)
#undef DK_SQLITE_RESOLVE
}

}  // namespace

const SqliteApi* LoadSqlite(std::string& error) {
  std::call_once(once, Load);
  if (!failure.empty()) {
    error = failure;
    return nullptr;
  }
  return &api;
}

const SqliteApi& Sqlite() {
  std::call_once(once, Load);
  if (!failure.empty()) std::abort();  // no database can be open without it
  return api;
}

void UseLittleMemory() {
  static std::once_flag little;
  std::call_once(little, [] {
    const SqliteApi& s = Sqlite();
    s.config(SQLITE_CONFIG_LOOKASIDE, 0, 0);
    s.config(SQLITE_CONFIG_PAGECACHE, static_cast<void*>(nullptr), 0, 0);
  });
}

}  // namespace dk::progress
