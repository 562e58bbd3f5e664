// The SDL2 functions the window and the tone use, resolved from the library loaded
// with dlopen when a window or the first tone is asked for: the program is not
// linked with SDL, so a run in the terminal that sounds nothing never maps it
// (SDL2 brings some fifty libraries along: the terminal's first screen is 1.8 ms
// without it, 9.6 ms with it, against gtypist's 3.3 and typespeed's 3.0;
// bench/README.md).
#pragma once

#include <SDL.h>

namespace dk::sdl {

#define DK_SDL_FUNCTIONS(X)                                                                      \
  X(SetHint)                                                                                     \
  X(InitSubSystem)                                                                               \
  X(QuitSubSystem)                                                                               \
  X(GetCurrentVideoDriver)                                                                       \
  X(GetError)                                                                                    \
  X(OpenAudioDevice)                                                                             \
  X(PauseAudioDevice)                                                                            \
  X(CloseAudioDevice)                                                                            \
  X(LogSetOutputFunction)                                                                        \
  X(GetDisplayUsableBounds) X(CreateWindow) X(DestroyWindow) X(SetWindowMinimumSize)             \
      X(GetWindowID) X(GetWindowFlags) X(SetWindowFullscreen) X(GetWindowSurface)                \
          X(UpdateWindowSurface) X(UpdateWindowSurfaceRects) X(LockSurface) X(UnlockSurface)     \
              X(MapRGB) X(FillRect) X(CreateRGBSurfaceWithFormat) X(FreeSurface)                 \
                  X(UpperBlitScaled) X(WaitEventTimeout) X(PollEvent) X(PeepEvents) X(PushEvent) \
                      X(EventState) X(StopTextInput) X(TLSCleanup)

struct SdlApi {
#define DK_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
  DK_SDL_FUNCTIONS(DK_SDL_MEMBER)
#undef DK_SDL_MEMBER
};

// Loads the library (once, for the whole process; it is never unloaded: SDL keeps
// threads and handlers of its own) and resolves every function above; nullptr,
// with `error` set when it is given, when the library or one of them is missing.
// Member Foo is SDL_Foo.
const SdlApi* LoadSdl(const char** error = nullptr);
// Whether the library has been loaded into the process.
bool SdlLoaded();

}  // namespace dk::sdl
