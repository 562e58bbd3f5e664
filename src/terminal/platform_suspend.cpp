// A stop (SIGTSTP, Ctrl-Z in the shell) and a continue (SIGCONT): the terminal
// given back as at the end before the program stops, taken over again and drawn
// whole when it goes on.
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>

#include "terminal/platform_impl.hpp"

namespace dk::term {

// SIGTSTP: the terminal given back as at the end, then the program stops as
// the signal would have stopped it; when continued, it takes the terminal over
// again and draws the whole screen.
void TerminalPlatform::Impl::Suspend() {
  g_suspend = 0;
  tone.NoSound();
  sounding_hz = 0;
  g_crash.active = 0;
  if (Alive()) {
    FinishFlash();
    WriteAll(Exit());
    ::tcsetattr(in_fd, TCSADRAIN, &saved);
  }
  struct sigaction dfl {
  }, ours{};
  sigemptyset(&dfl.sa_mask);
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGTSTP, &dfl, &ours);
  sigset_t tstp, old_mask;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  ::pthread_sigmask(SIG_UNBLOCK, &tstp, &old_mask);
  ::raise(SIGTSTP);  // stopped here until SIGCONT
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  ::sigaction(SIGTSTP, &ours, nullptr);
  Continue();
}

// SIGCONT (after our own stop, or after a SIGSTOP from outside, when the shell
// may have put its own modes back): raw mode, screen and modes again, the
// whole screen drawn anew.
void TerminalPlatform::Impl::Continue() {
  g_continued = 0;
  if (!Alive()) return;
  ::tcsetattr(in_fd, TCSANOW, &raw);
  struct winsize ws {};
  if (::ioctl(out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    term_rows = ws.ws_row;
    term_cols = ws.ws_col;
  }
  writer->Forget();
  pending += Entry();
  g_crash.active = 1;
  ApplySize();
  UpdateTone(MonotonicNs() / 1000000);
}

}  // namespace dk::term
