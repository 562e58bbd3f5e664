// The signals while the course has the terminal, and the way back. The handlers
// only note the signal and write a byte to the pump's self-pipe, so that a wait
// ends at once; the pump acts on the note. A crash cannot wait for the pump: its
// handler restores the terminal there and then with async-signal-safe calls only
// (the saved modes, then a reset string made in advance), then raises the signal
// again with its default action.
#include "terminal/platform_signals.hpp"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <iterator>

#include "terminal/platform_impl.hpp"

namespace dk::term {

volatile sig_atomic_t g_stop_signal = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_suspend = 0;
volatile sig_atomic_t g_continued = 0;
int g_wake_write = -1;
CrashRestore g_crash;

namespace {

void Wake() {
  if (g_wake_write >= 0) {
    char b = 0;
    ssize_t r = ::write(g_wake_write, &b, 1);
    (void)r;  // a full pipe already wakes the wait
  }
}

void OnStopSignal(int sig) {
  int saved_errno = errno;
  if (g_stop_signal == 0) g_stop_signal = sig;
  Wake();
  errno = saved_errno;
}

void OnResize(int) {
  int saved_errno = errno;
  g_resized = 1;
  Wake();
  errno = saved_errno;
}

void OnSuspend(int) {
  int saved_errno = errno;
  g_suspend = 1;
  Wake();
  errno = saved_errno;
}

void OnContinue(int) {
  int saved_errno = errno;
  g_continued = 1;
  Wake();
  errno = saved_errno;
}

// Async-signal-safe: the saved terminal modes and a precomputed reset string,
// then the signal again with its default action (the handler was reset).
void OnCrash(int sig) {
  if (g_crash.active) {
    g_crash.active = 0;
    ::tcsetattr(g_crash.in_fd, TCSANOW, &g_crash.saved);
    std::size_t done = 0;
    while (done < g_crash.reset_len) {
      ssize_t n = ::write(g_crash.out_fd, g_crash.reset + done, g_crash.reset_len - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  ::raise(sig);
}

}  // namespace

void TerminalPlatform::Impl::InstallHandlers() {
  int p[2];
  if (::pipe2(p, O_NONBLOCK | O_CLOEXEC) == 0) {
    wake_read = p[0];
    wake_write = p[1];
  }
  g_wake_write = wake_write;
  g_stop_signal = 0;
  g_resized = 0;
  g_suspend = 0;
  g_continued = 0;

  struct sigaction sa {};
  sigfillset(&sa.sa_mask);
  sa.sa_handler = &OnStopSignal;
  for (int s : kStopSignals) ::sigaction(s, &sa, nullptr);
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = &OnResize;
  ::sigaction(SIGWINCH, &sa, nullptr);
  sa.sa_handler = &OnSuspend;
  ::sigaction(SIGTSTP, &sa, nullptr);
  sa.sa_handler = &OnContinue;
  ::sigaction(SIGCONT, &sa, nullptr);

  struct sigaction crash {};
  sigemptyset(&crash.sa_mask);
  crash.sa_handler = &OnCrash;
  crash.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int s : kCrashSignals) ::sigaction(s, &crash, nullptr);
  g_crash.active = 1;
}

void TerminalPlatform::Impl::Restore() {
  if (restored) return;
  restored = true;
  if (!started) {
    if (tty_fd >= 0) ::close(tty_fd);
    tty_fd = -1;
    return;
  }
  g_crash.active = 0;
  tone.NoSound();
  tone.Close();
  ForgetTone();
  for (std::size_t k = 0; k < std::size(kSavedSignals); ++k)
    ::sigaction(kSavedSignals[k], &old_actions[k], nullptr);
  g_wake_write = -1;

  bool alive = !gone && Alive();
  if (alive) FinishFlash();
  if (alive) WriteAll(Exit());
  if (alive) ::tcsetattr(in_fd, TCSADRAIN, &saved);
  for (int* fd : {&wake_read, &wake_write, &tty_fd}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

}  // namespace dk::term
