/*
 * Opens the SDL2 library on the first call and fills one table of function pointers, which later
 * calls share along with the outcome.
 */
#include "window/sdl_api.hpp"

#include <dlfcn.h>

#include <mutex>

namespace dk::window {

const SdlApi* LoadSdl(const char** error) {
  static std::once_flag once;
  static SdlApi api;
  static const char* failure = nullptr;
  std::call_once(once, [] {
    // The same soname the tone loads, so both share one SDL in the process.
    void* lib = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
      failure = "the SDL2 library (libSDL2-2.0.so.0) is not installed";
      return;
    }
// A missing function does not stop the rest from being resolved, so `failure` names the last one
// missing.
#define DK_SDL_RESOLVE(name)                                                   \
  api.name = reinterpret_cast<decltype(api.name)>(::dlsym(lib, "SDL_" #name)); \
  if (api.name == nullptr) failure = "the SDL2 library lacks SDL_" #name;
    DK_SDL_FUNCTIONS(DK_SDL_RESOLVE)
#undef DK_SDL_RESOLVE
  });
  if (error != nullptr) *error = failure;
  return failure == nullptr ? &api : nullptr;
}

}  // namespace dk::window
