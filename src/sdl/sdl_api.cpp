/*
 * Opens SDL2 on the first LoadSdl call and fills one shared function table; later calls, from
 * whichever thread, get that first outcome, a failure included, without another try.
 */
#include "sdl/sdl_api.hpp"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace dk::sdl {

namespace {
std::atomic<bool> g_loaded{false};
}  // namespace

const SdlApi* LoadSdl(const char** error) {
  static std::once_flag once;
  static SdlApi api;
  static const char* failure = nullptr;
  std::call_once(once, [] {
    void* lib = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
      failure = "the SDL2 library (libSDL2-2.0.so.0) is not installed";
      return;
    }
    // Set before the lookups, so SdlLoaded() is true even when a missing function makes LoadSdl
    // return nullptr.
    g_loaded = true;
#define DK_SDL_RESOLVE(name)                                                   \
  api.name = reinterpret_cast<decltype(api.name)>(::dlsym(lib, "SDL_" #name)); \
  if (api.name == nullptr) failure = "the SDL2 library lacks SDL_" #name;
    DK_SDL_FUNCTIONS(DK_SDL_RESOLVE)
#undef DK_SDL_RESOLVE
  });
  // On success this stores nullptr, clearing what the caller had there.
  if (error != nullptr) *error = failure;
  return failure == nullptr ? &api : nullptr;
}

bool SdlLoaded() { return g_loaded.load(); }

}  // namespace dk::sdl
