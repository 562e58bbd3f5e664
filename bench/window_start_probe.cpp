// Times a window program's start for bench/window_bench.py, from outside it:
//
//   window_start_probe TITLE PROGRAM [ARG...]
//
// spawns the program (its environment is this one's) and watches the X server
// until a viewable top-level window named TITLE shows something other than black
// on the middle row of its pixels: the first frame on the screen. Prints the
// milliseconds from the spawn to that frame and the program's CPU milliseconds
// by then, then stops the program with SIGTERM. Exit code 1 when no frame comes
// within 10 s.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

extern char** environ;

namespace {

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// utime + stime of the process, all its threads, in milliseconds.
double CpuMs(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto close = s.rfind(')');
  if (close == std::string::npos) return -1;
  unsigned long utime = 0, stime = 0;
  // Fields after the command: state(3) ... utime(14) stime(15).
  std::sscanf(s.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
              &stime);
  return (utime + stime) * 1000.0 / sysconf(_SC_CLK_TCK);
}

bool ShowsSomething(Display* d, Window w) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
  XImage* img = XGetImage(d, w, 0, a.height / 2, a.width, 1, AllPlanes, ZPixmap);
  if (img == nullptr) return false;
  bool any = false;
  for (int x = 0; x < a.width && !any; ++x) any = XGetPixel(img, x, 0) != 0;
  XDestroyImage(img);
  return any;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_start_probe TITLE PROGRAM [ARG...]\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return 2;
  XSetErrorHandler(&IgnoreErrors);  // a window may go away while it is looked at
  const std::string title = argv[1];
  pid_t pid = 0;
  const double t0 = NowMs();
  if (posix_spawn(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0) return 2;
  double found = -1;
  Window win = 0;
  while (NowMs() - t0 < 10000 && found < 0) {
    if (win == 0) {
      Window root = 0, parent = 0, *kids = nullptr;
      unsigned n = 0;
      if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n && win == 0; ++i) {
          char* name = nullptr;
          if (XFetchName(d, kids[i], &name) && name != nullptr) {
            if (title == name) win = kids[i];
            XFree(name);
          }
        }
        if (kids != nullptr) XFree(kids);
      }
    }
    if (win != 0 && ShowsSomething(d, win)) found = NowMs() - t0;
    if (found < 0) usleep(200);
  }
  const double cpu = CpuMs(pid);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  if (found < 0) return 1;
  std::printf("%.2f %.2f\n", found, cpu);
  return 0;
}
