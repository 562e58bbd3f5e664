// The SDL2 functions the window uses, resolved from the library loaded with dlopen
// when a window is asked for: the program is not linked with SDL, so a run in the
// terminal never maps it (SDL2 brings some fifty libraries along) and the terminal
// start keeps its time and memory.
#pragma once

#include <SDL.h>

namespace dk::window {

#define DK_SDL_FUNCTIONS(X)                                                                       \
  X(SetHint)                                                                                      \
  X(InitSubSystem)                                                                                \
  X(QuitSubSystem)                                                                                \
  X(GetCurrentVideoDriver)                                                                        \
  X(GetError)                                                                                     \
  X(LogSetOutputFunction) X(GetDisplayUsableBounds) X(CreateWindow) X(DestroyWindow)              \
      X(SetWindowMinimumSize) X(GetWindowID) X(GetWindowFlags) X(SetWindowFullscreen)             \
          X(GetWindowSurface) X(UpdateWindowSurface) X(UpdateWindowSurfaceRects) X(LockSurface)   \
              X(UnlockSurface) X(MapRGB) X(FillRect) X(CreateRGBSurfaceWithFormat) X(FreeSurface) \
                  X(UpperBlitScaled) X(WaitEventTimeout) X(PollEvent) X(PeepEvents) X(PushEvent)  \
                      X(EventState) X(StopTextInput) X(TLSCleanup)

struct SdlApi {
#define DK_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
  DK_SDL_FUNCTIONS(DK_SDL_MEMBER)
#undef DK_SDL_MEMBER
};

// Loads the library (once; it stays loaded) and resolves every function above;
// nullptr, with `error` set, when the library or one of them is missing. Member
// Foo is SDL_Foo.
const SdlApi* LoadSdl(const char** error);

}  // namespace dk::window
