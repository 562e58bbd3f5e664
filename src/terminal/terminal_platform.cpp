// The terminal front end: keys read as raw bytes from the terminal and decoded
// into a queue of PC key bytes; the console drawn through the terminal's terminfo
// strings, only the cells that changed, with blinking done here; the tone through
// dk::Tone; and every way out putting the terminal back as it was.
//
// This file takes the terminal over (at the first use: descriptors, raw mode,
// terminfo strings, the handlers) and writes to it; the public operations. The
// other parts are in the files platform_impl.hpp names.
#include "terminal/terminal_platform.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "machine/error_tone.hpp"
#include "terminal/platform_impl.hpp"
#include "terminal/terminfo.hpp"

namespace dk::term {

void TerminalPlatform::Impl::Begin() {
  if (restored) throw ProgramStop{1, "the terminal was already given back", 0};
  if (!given_fds) {
    if (::isatty(0) && ::isatty(1)) {
      in_fd = 0;
      out_fd = 1;
    } else {
      tty_fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (tty_fd < 0) throw ProgramStop{1, "Daktilorama needs a terminal", 0};
      in_fd = out_fd = tty_fd;
    }
  }
  if (::tcgetattr(in_fd, &saved) != 0) throw ProgramStop{1, "Daktilorama needs a terminal", 0};

  // No signal may find the terminal half set up.
  sigset_t block, old_mask;
  sigemptyset(&block);
  for (int s : kStopSignals) sigaddset(&block, s);
  sigaddset(&block, SIGWINCH);
  sigaddset(&block, SIGTSTP);
  sigaddset(&block, SIGCONT);
  ::pthread_sigmask(SIG_BLOCK, &block, &old_mask);
  for (std::size_t k = 0; k < std::size(kSavedSignals); ++k)
    ::sigaction(kSavedSignals[k], nullptr, &old_actions[k]);

  try {
    SetUpTerminal();
  } catch (...) {
    ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    throw;
  }
  // The tone's device is opened by the first Sound, not here: start-up carries no
  // sound library. SDL is told to install no signal handlers of its own.
  InstallHandlers();
  started = true;
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  Resize();
  if (!early_input.empty()) {
    std::string typed;
    int64_t now_ms = MonotonicNs() / 1000000;
    decoder.Feed(early_input, now_ms, typed);
    early_input.clear();
    Enqueue(typed, now_ms);
  }
}

void TerminalPlatform::Impl::SetUpTerminal() {
  inside_tmux = std::getenv("TMUX") != nullptr;
  TermInfo info;
  std::string error;
  if (!LoadTermInfo(out_fd, info, error)) throw ProgramStop{1, error, 0};
  mode = info.mode;
  plain = CellGlyph(' ', Attr::Make(7, 0, false), false, mode).pen;
  for (int off = 0; off < 2; ++off) {
    for (int a = 0; a < 256; ++a) {
      Glyph g = CellGlyph('A', static_cast<uint8_t>(a), off != 0, mode);
      pens[off][a] = g.pen;
      hides[off][a] = g.ch == ' ';
    }
  }
  writer = std::make_unique<ScreenWriter>(std::move(info.caps));
  flash = std::move(info.flash);
  flash_next = flash.size();

  // Raw bytes, one at a time, no translation of CR, no flow control, and output
  // sent as it is (a line feed only moves down).
  raw = saved;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | INPCK);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(in_fd, TCSANOW, &raw);
  TakeSize();

  // The alternate screen, a visible cursor, no wrapping at the right margin, and
  // the terminal's own right-to-left reordering off before anything is drawn
  // (cells must stay where they are written).
  enter = info.smcup + info.cnorm + info.rmam + BidiOff(inside_tmux);
  pending = Entry();
  rmcup = info.rmcup;
  exit_tail = info.sgr0 + info.op + info.cnorm + info.smam + BidiOn(inside_tmux);
  std::string crash = rmcup + exit_tail;
  g_crash.in_fd = in_fd;
  g_crash.out_fd = out_fd;
  g_crash.saved = saved;
  g_crash.reset_len = std::min(crash.size(), sizeof g_crash.reset);
  std::memcpy(g_crash.reset, crash.data(), g_crash.reset_len);
}

// False when the terminal has hung up (its other side closed).
bool TerminalPlatform::Impl::Alive() const {
  struct pollfd p {
    out_fd, POLLOUT, 0
  };
  if (::poll(&p, 1, 0) < 0) return false;
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

void TerminalPlatform::Impl::WriteAll(std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(out_fd, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
}

TerminalPlatform::TerminalPlatform(Console& con) : impl_(std::make_unique<Impl>(con)) {
  SetPump(impl_.get());
}

TerminalPlatform::TerminalPlatform(Console& con, int in_fd, int out_fd)
    : impl_(std::make_unique<Impl>(con)) {
  SetPump(impl_.get());
  impl_->given_fds = true;
  impl_->in_fd = in_fd;
  impl_->out_fd = out_fd;
}

TerminalPlatform::~TerminalPlatform() { impl_->Restore(); }

void TerminalPlatform::Bell() {
  impl_->Start();
  if (!impl_->gone) impl_->WriteAll("\a");
}

void TerminalPlatform::Sound(int hz) {
  PumpedPlatform::Sound(hz);
  if (impl_->visual_bell && IsErrorTone(hz)) impl_->Flash();
}

void TerminalPlatform::SetVisualBell(bool on) { impl_->visual_bell = on; }

void TerminalPlatform::Restore() { impl_->Restore(); }

}  // namespace dk::term
