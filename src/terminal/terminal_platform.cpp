// The terminal front end: keys read as raw bytes from the terminal and decoded
// into a queue of PC key bytes; the console drawn through the terminal's terminfo
// strings by a ScreenWriter, only the cells that changed, with blinking done here;
// the tone through dk::Tone; and every way out putting the terminal back as
// it was.
//
// Waiting is done in one place (Pump): ppoll on the terminal and on a self-pipe
// that the signal handlers write to, so a signal, a resize or a key ends a wait
// at once, and an idle wait costs nothing.
#include "terminal/terminal_platform.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/cp862.hpp"
#include "machine/blink.hpp"
#include "machine/crt.hpp"
#include "machine/error_tone.hpp"
#include "machine/key_buffer.hpp"
#include "terminal/key_decoder.hpp"
#include "terminal/render_rules.hpp"
#include "terminal/screen_writer.hpp"
#include "terminal/terminfo.hpp"
#include "tone/tone.hpp"

namespace dk::term {

namespace {

// xterm's control asking the window for a size in characters.
std::string WindowSize(int rows, int cols) {
  return "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(cols) + "t";
}

// Every signal whose default action ends the program without a crash: the wait
// ends, the terminal is given back and the program dies of the same signal.
constexpr int kStopSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,   SIGUSR1,
                                SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
// Signals whose handling this file (or a library) may change, put back by Restore.
constexpr int kSavedSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE, SIGUSR1,  SIGUSR2,
                                 SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGWINCH, SIGTSTP,
                                 SIGCONT, SIGSEGV, SIGABRT, SIGBUS,    SIGFPE};
// Asked for the size, a terminal answers within this time or not at all.
constexpr int kSizeAnswerMs = 300;

// What the signal handlers see. Only one TerminalPlatform holds the terminal.
volatile sig_atomic_t g_stop_signal = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_suspend = 0;    // SIGTSTP: give the terminal back and stop
volatile sig_atomic_t g_continued = 0;  // SIGCONT: take it over again
int g_wake_write = -1;

struct CrashRestore {
  volatile sig_atomic_t active = 0;
  int in_fd = -1, out_fd = -1;
  struct termios saved {};
  char reset[512] = {};
  std::size_t reset_len = 0;
};
CrashRestore g_crash;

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

struct TerminalPlatform::Impl : EventPump {
  Console& con;
  bool given_fds = false;
  int in_fd = -1, out_fd = -1;
  int tty_fd = -1;  // /dev/tty when opened here
  int wake_read = -1, wake_write = -1;
  struct termios saved {};
  struct sigaction old_actions[sizeof kSavedSignals / sizeof kSavedSignals[0]] = {};
  bool started = false, restored = false, gone = false;
  bool inside_tmux = false;

  KeyDecoder decoder;
  Tone tone;

  // Drawing.
  ColourMode mode = ColourMode::kMono;
  std::unique_ptr<ScreenWriter> writer;
  // CellGlyph of every attribute in both blink phases, so that a row is built
  // with table look-ups: the pen, and whether the cell shows only its background.
  Pen pens[2][256];
  bool hides[2][256] = {};
  Pen plain;  // light gray on black, the colours a cleared screen gets
  int term_rows = 0, term_cols = 0;
  // The size a too-small window had at the start and the size it was asked for
  // (0: not asked).
  int first_rows = 0, first_cols = 0, asked_rows = 0, asked_cols = 0;
  bool too_small = false;
  bool blink_hidden = false;
  uint32_t blink_rows = 0;  // rows holding blinking cells (bit r-1 for row r)
  // The glyphs of the row being drawn (kept here, not built anew for each row).
  std::array<Glyph, Console::kCols> row_glyphs{};
  std::string enter;             // sent on the way in: screen and modes
  std::string rmcup, exit_tail;  // sent on the way out
  struct termios raw {};
  // Bytes waiting to be sent with the next update, so that a start or a resize
  // reaches the terminal in one write (kept for its capacity).
  std::string pending;
  // Bytes read while asking the terminal for its size that were not its answer.
  std::string early_input;
  // The visual bell: the terminal's flash string, its pieces sent with their delays
  // kept by the pump; flash_next is the next piece to send (flash.size(): none
  // waits), at flash_due_ns.
  bool visual_bell = false;
  std::vector<TimedPiece> flash;
  std::size_t flash_next = 0;
  int64_t flash_due_ns = -1;

  Impl(Console& c) : con(c) {}

  // -- taking over the terminal -------------------------------------------

  // Asked for before every wait and key: the setting up, in Begin, only once.
  void Start() override {
    if (!started) Begin();
  }

  [[gnu::cold, gnu::noinline]] void Begin() {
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

  void SetUpTerminal() {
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

  // The size of the terminal: the kernel's, else LINES and COLUMNS, else the
  // terminal's answer to where the cursor goes at the far corner (a serial line),
  // else a size that holds the course (better than refusing for ever).
  void TakeSize() {
    struct winsize ws {};
    TermSize kernel;
    if (::ioctl(out_fd, TIOCGWINSZ, &ws) == 0) kernel = {ws.ws_row, ws.ws_col};
    TermSize size = ChooseTermSize(kernel, std::getenv("LINES"), std::getenv("COLUMNS"));
    if (!size.Known() && !AskSize(size)) size = {Console::kRows, Console::kCols};
    term_rows = size.rows;
    term_cols = size.cols;
  }

  bool AskSize(TermSize& size) {
    WriteAll(kAskSize);
    std::string got;
    int64_t until = MonotonicNs() + static_cast<int64_t>(kSizeAnswerMs) * 1000000;
    for (int64_t now = MonotonicNs(); now < until; now = MonotonicNs()) {
      struct pollfd p {
        in_fd, POLLIN, 0
      };
      int64_t d = until - now;
      struct timespec ts {
        static_cast<time_t>(d / 1000000000), static_cast<long>(d % 1000000000)
      };
      if (::ppoll(&p, 1, &ts, nullptr) <= 0) continue;
      char buf[256];
      ssize_t n = ::read(in_fd, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
      if (ParseSizeReport(got, size, early_input)) return true;
    }
    early_input = got;  // typed keys, or an answer too late to use
    return false;
  }

  // What takes the terminal over: screen and modes, and a request to grow a window
  // too small for the course (a new terminal window is often 80x24), with xterm's
  // window-size control, which xterm and VTE terminals honour and others ignore;
  // the resize arrives as SIGWINCH. Not inside tmux, whose panes are not windows.
  std::string Entry() {
    std::string out = enter;
    asked_rows = asked_cols = 0;
    if (!inside_tmux && term_rows > 0 && term_cols > 0 &&
        (term_rows < Console::kRows || term_cols < Console::kCols)) {
      first_rows = term_rows;
      first_cols = term_cols;
      asked_rows = std::max(term_rows, Console::kRows);
      asked_cols = std::max(term_cols, Console::kCols);
      out += WindowSize(asked_rows, asked_cols);
    }
    return out;
  }

  // What gives the terminal back: without an alternate screen the course's screen
  // stays, and the shell goes on below it; a window grown for the course gets its
  // own size back, unless the user has resized it since.
  std::string Exit() {
    std::string out = rmcup.empty()
                          ? writer->Caps().cup(std::max(term_rows, 1) - 1, 0) + "\r\n" + exit_tail
                          : rmcup + exit_tail;
    if (asked_rows > 0 && term_rows == asked_rows && term_cols == asked_cols)
      out += WindowSize(first_rows, first_cols);
    return out;
  }

  // SIGTSTP: the terminal given back as at the end, then the program stops as
  // the signal would have stopped it; when continued, it takes the terminal over
  // again and draws the whole screen.
  void Suspend() {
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
  void Continue() {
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

  void InstallHandlers() {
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

  // -- giving it back -----------------------------------------------------

  void Restore() {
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

  // False when the terminal has hung up (its other side closed).
  bool Alive() const {
    struct pollfd p {
      out_fd, POLLOUT, 0
    };
    if (::poll(&p, 1, 0) < 0) return false;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
  }

  void WriteAll(std::string_view s) {
    while (!s.empty()) {
      ssize_t n = ::write(out_fd, s.data(), s.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      s.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // -- drawing --------------------------------------------------------------

  // The terminal's glyphs of console row `row` (1-based); notes whether the row
  // holds blinking cells, which a change of phase draws again.
  void BuildRow(int row, Glyph* cells) {
    const int off = blink_hidden ? 1 : 0;
    const Cell* line = &con.At(1, row);
    bool blinks = false;
    for (int col = 0; col < Console::kCols; ++col) {
      const Cell& c = line[col];
      cells[col].pen = pens[off][c.attr];
      cells[col].ch = hides[off][c.attr] || BlankByte(c.ch) ? uint8_t{' '} : c.ch;
      blinks |= Attr::Blink(c.attr);
    }
    const uint32_t bit = 1u << (row - 1);
    blink_rows = blinks ? (blink_rows | bit) : (blink_rows & ~bit);
  }

  // Brings the terminal up to date with the console: the changed rows, the rows
  // whose blinking cells change phase, the cursor. The writer knows what the
  // terminal shows and sends only the cells that look different. Costs nothing
  // when nothing changed.
  void Render() override {
    if (too_small || writer == nullptr) return;
    uint32_t rows = con.TakeDirtyRows();
    // The clock is read only where a phase can matter.
    if (rows != 0 || blink_rows != 0) {
      bool hidden = !BlinkVisible(MonotonicNs() / 1000000);
      if (hidden != blink_hidden) {
        blink_hidden = hidden;
        rows |= blink_rows;
      }
    }
    int crow = std::clamp(con.CursorRow(), 1, Console::kRows) - 1;
    int ccol = std::clamp(con.CursorCol(), 1, Console::kCols) - 1;
    if (rows == 0 && writer->CursorAt(crow, ccol) && pending.empty()) return;
    Glyph* cells = row_glyphs.data();
    for (int r = 1; r <= Console::kRows; ++r) {
      if ((rows & (1u << (r - 1))) == 0) continue;
      BuildRow(r, cells);
      writer->DrawRow(r - 1, cells, pending);
    }
    writer->MoveTo(crow, ccol, pending);
    Flush();
  }

  void Flush() {
    WriteAll(pending);
    pending.clear();
  }

  // Takes in the terminal's size: the console, or the message when it is too small.
  void ApplySize() {
    too_small = term_rows < Console::kRows || term_cols < Console::kCols;
    if (too_small) {
      // In the terminal's own cells, outside the console: the Hebrew line is sent
      // as it stands on the screen, which the terminal keeps (its reordering was
      // turned off on the way in). The last column stays unwritten, so nothing wraps.
      const std::array<std::string, 2> lines = TooSmallLines(term_cols, term_rows, term_cols - 1);
      writer->Clear(Pen{}, pending);
      pending += lines[0];
      if (term_rows >= 2) {
        pending += writer->Caps().cup(1, 0);
        pending += lines[1];
      }
      writer->Forget();
      Flush();
    } else {
      writer->Clear(plain, pending);
      con.MarkAllDirty();
      Render();
    }
  }

  void Resize() {
    struct winsize ws {};
    if (::ioctl(out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      term_rows = ws.ws_row;
      term_cols = ws.ws_col;
    }
    ApplySize();
  }

  // -- the visual bell -----------------------------------------------------

  // Flashes the screen; a flash still under way is ended first.
  void Flash() {
    if (!started || gone || flash.empty()) return;
    FinishFlash();
    SendFlashPiece(0, MonotonicNs());
  }

  void SendFlashPiece(std::size_t k, int64_t now_ns) {
    pending += flash[k].bytes;
    Flush();
    flash_next = k + 1;
    flash_due_ns = now_ns + static_cast<int64_t>(flash[k].delay_ms) * 1000000;
  }

  // Sends the pieces of the flash that are due at now_ns.
  void FlashStep(int64_t now_ns) {
    while (flash_next < flash.size() && now_ns >= flash_due_ns) SendFlashPiece(flash_next, now_ns);
  }

  // Sends what is left of a flash at once (the screen is not left in reverse video).
  void FinishFlash() {
    if (flash_next >= flash.size()) return;
    for (; flash_next < flash.size(); ++flash_next) pending += flash[flash_next].bytes;
    Flush();
  }

  // -- waiting and reading ------------------------------------------------

  void CheckStop() override {
    int sig = g_stop_signal;
    if (sig != 0) throw ProgramStop{128 + sig, "", sig};
  }

  void Enqueue(const std::string& typed, int64_t now_ms) {
    // Keys typed while the window is too small to show the course were typed at
    // the request to enlarge it, not at a screen: they would act on a screen the
    // user cannot see (9 at a hidden menu would end the course). Ctrl-C still
    // stops the program.
    if (too_small || typed.empty()) return;
    AddKeys(typed, now_ms);
  }

  void DeviceTone(int hz) override {
    if (hz > 0)
      tone.Sound(hz);
    else
      tone.NoSound();
  }

  void ReadInput(int64_t now_ms) {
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
  void Pump(int64_t until_ns, bool until_key) override {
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
};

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
