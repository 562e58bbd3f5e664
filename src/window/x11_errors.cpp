// The error handler of the window's X connections.
#include "window/x11_errors.hpp"

#include <dlfcn.h>

namespace dk::window {

namespace {

// Xlib's XErrorEvent, whose layout is part of its ABI (no Xlib header needed).
struct XErrorEventAbi {
  int type;
  void* display;
  unsigned long resourceid;
  unsigned long serial;
  unsigned char error_code;
  unsigned char request_code;
  unsigned char minor_code;
};
using Handler = int (*)(void*, XErrorEventAbi*);
using SetHandler = Handler (*)(Handler);

constexpr unsigned char kBadWindow = 3;
constexpr unsigned char kSendEvent = 25;

Handler g_previous = nullptr;

int Forgive(void* display, XErrorEventAbi* e) {
  if (e->error_code == kBadWindow && e->request_code == kSendEvent) return 0;
  return g_previous != nullptr ? g_previous(display, e) : 0;
}

}  // namespace

void ForgiveLateWakeUps() {
  // Loaded here if SDL has not yet; the reference is kept, so the handler stays.
  static void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (x11 == nullptr) return;

  auto set = reinterpret_cast<SetHandler>(::dlsym(x11, "XSetErrorHandler"));
  if (set != nullptr) {
    Handler before = set(&Forgive);
    if (before != &Forgive) g_previous = before;
  }
}

}  // namespace dk::window
