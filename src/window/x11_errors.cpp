// The error handler of the window's X connections.
#include "window/x11_errors.hpp"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

namespace dk::window {

namespace {

XErrorHandler g_previous = nullptr;

int Forgive(Display* display, XErrorEvent* e) {
  if (e->error_code == BadWindow && e->request_code == X_SendEvent) return 0;
  return g_previous != nullptr ? g_previous(display, e) : 0;
}

}  // namespace

void ForgiveLateWakeUps() {
  // Xlib is loaded here, as SDL loads it, not linked: a run in the terminal never
  // maps it. Loaded here if SDL has not yet; the reference is kept, so the handler
  // stays.
  static void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (x11 == nullptr) return;

  using SetHandler = decltype(&::XSetErrorHandler);
  auto set = reinterpret_cast<SetHandler>(::dlsym(x11, "XSetErrorHandler"));
  if (set != nullptr) {
    XErrorHandler before = set(&Forgive);
    if (before != &Forgive) g_previous = before;
  }
}

}  // namespace dk::window
