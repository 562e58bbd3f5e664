// The pump: the one place the terminal front end waits. One ppoll on the terminal
// and on the signal handlers' self-pipe, until the nearest deadline (the caller's,
// the key decoder's Esc, the next blink phase, the key buffer's beep, the visual
// bell's next piece), so a signal, a resize or a key ends a wait at once and an
// idle wait costs nothing. What is read goes through the key decoder into the key
// buffer; the screen is brought up to date after every wait.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "machine/blink.hpp"
#include "terminal/platform_impl.hpp"

namespace dk::term {

void TerminalPlatform::Impl::CheckStop() {
  int sig = g_stop_signal;
  if (sig != 0) throw ProgramStop{128 + sig, "", sig};
}

void TerminalPlatform::Impl::Enqueue(const std::string& typed, int64_t now_ms) {
  // Keys typed while the window is too small to show the course were typed at
  // the request to enlarge it, not at a screen: they would act on a screen the
  // user cannot see (9 at a hidden menu would end the course). Ctrl-C still
  // stops the program.
  if (too_small || typed.empty()) return;
  AddKeys(typed, now_ms);
}

void TerminalPlatform::Impl::DeviceTone(int hz) {
  if (hz > 0)
    tone.Sound(hz);
  else
    tone.NoSound();
}

void TerminalPlatform::Impl::ReadInput(int64_t now_ms) {
  char buf[512];
  ssize_t n = ::read(in_fd, buf, sizeof buf);
  if (n > 0) {
    std::string typed;
    decoder.Feed(std::string_view(buf, static_cast<std::size_t>(n)), now_ms, typed);
    Enqueue(typed, now_ms);
    if (decoder.TakeInterrupt()) throw ProgramStop{128 + SIGINT, "", SIGINT};
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  // End of input or an I/O error: the terminal is gone.
  gone = true;
  throw ProgramStop{128 + SIGHUP, "", SIGHUP};
}

// Waits for terminal input, a signal or the time until_ns (steady clock; -1: no
// limit), reading and decoding what comes; the terminal is looked at at least
// once, even when the time is already up. With until_key it returns as soon as
// a key is queued (at once when one already is).
void TerminalPlatform::Impl::Pump(int64_t until_ns, bool until_key) {
  for (bool looked = false;; looked = true) {
    CheckStop();
    int64_t now = MonotonicNs();
    std::string typed;
    decoder.Tick(now / 1000000, typed);
    Enqueue(typed, now / 1000000);
    UpdateTone(now / 1000000);
    if (flash_next < flash.size()) FlashStep(now);
    if (until_key && !keys.Empty()) return;
    if (until_ns >= 0 && now >= until_ns && looked) return;

    int64_t wake = until_ns;
    auto earlier = [&wake](int64_t t) {
      if (t >= 0 && (wake < 0 || t < wake)) wake = t;
    };
    if (decoder.Pending()) earlier(decoder.DeadlineMs() * 1000000);
    if (blink_rows != 0 && !too_small) earlier(NextBlinkChange(now / 1000000) * 1000000);
    if (Beeping()) earlier(keys.BeepUntilMs() * 1000000);
    if (flash_next < flash.size()) earlier(flash_due_ns);

    struct pollfd fds[2] = {{in_fd, POLLIN, 0}, {wake_read, POLLIN, 0}};
    struct timespec ts {};
    struct timespec* tsp = nullptr;
    if (wake >= 0) {
      int64_t d = std::max<int64_t>(wake - now, 0);
      ts.tv_sec = d / 1000000000;
      ts.tv_nsec = d % 1000000000;
      tsp = &ts;
    }
    int r = ::ppoll(fds, wake_read >= 0 ? 2 : 1, tsp, nullptr);
    looked_ns = MonotonicNs();
    if (r > 0) {
      if (fds[1].revents != 0) {
        char drain[64];
        while (::read(wake_read, drain, sizeof drain) > 0) {
        }
        CheckStop();
        if (g_suspend) Suspend();
        if (g_continued) Continue();
        if (g_resized) {
          g_resized = 0;
          Resize();
        }
      }
      if (fds[0].revents != 0) ReadInput(looked_ns / 1000000);
    }
    Render();
  }
}

// Flashes the screen; a flash still under way is ended first.
void TerminalPlatform::Impl::Flash() {
  if (!started || gone || flash.empty()) return;
  FinishFlash();
  SendFlashPiece(0, MonotonicNs());
}

void TerminalPlatform::Impl::SendFlashPiece(std::size_t k, int64_t now_ns) {
  pending += flash[k].bytes;
  Flush();
  flash_next = k + 1;
  flash_due_ns = now_ns + static_cast<int64_t>(flash[k].delay_ms) * 1000000;
}

// Sends the pieces of the flash that are due at now_ns.
void TerminalPlatform::Impl::FlashStep(int64_t now_ns) {
  while (flash_next < flash.size() && now_ns >= flash_due_ns) SendFlashPiece(flash_next, now_ns);
}

// Sends what is left of a flash at once (the screen is not left in reverse video).
void TerminalPlatform::Impl::FinishFlash() {
  if (flash_next >= flash.size()) return;
  for (; flash_next < flash.size(); ++flash_next) pending += flash[flash_next].bytes;
  Flush();
}

}  // namespace dk::term
