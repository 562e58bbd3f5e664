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
  // Loaded with dlopen, as SDL loads it: a start is 1.6 ms of CPU without Xlib
  // mapped, 2.5 ms with it (gtypist 3.1, typespeed 2.6); bench/peer_bench.py.
  // Loaded here if SDL has not yet; the reference is kept, so the handler stays.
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
