// The terminal front end on a pseudo-terminal: keys typed into it, the bytes it
// draws read back, its timing, its signals, and the terminal given back.
#include "terminal/terminal_platform.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/cp862.hpp"
#include "machine/crt.hpp"
#include "terminal/key_decoder.hpp"
#include "terminal/render_rules.hpp"

namespace dk::term {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::literals;

// The last line of the message a terminal of cols x rows is shown instead of the
// course.
std::string TooSmallShown(int cols, int rows) { return TooSmallLines(cols, rows, cols - 1)[1]; }

// Reads the steady clock, so a change of the system's date or time cannot stretch or shorten a
// measured interval. The result keeps its fraction, which the comparison to 0.01 ms in the WaitKey
// test relies on.
double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// CPU time of the calling thread in seconds.
double ThreadCpu() {
  // This clock counts the calling thread alone, so the fixture's reader and watchdog threads do
  // not add to the figure. It stands still while the thread sleeps, which lets the wake-up test
  // tell sleeping from busy polling.
  struct timespec ts {};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Gives an empty string both for an unset variable and for one set to nothing. SetUp therefore
// keeps had_term_ and had_tmux_ beside the saved values, so that TearDown can unset TERM again, or
// leave TMUX unset, instead of setting it to an empty string.
std::string Env(const char* name) {
  const char* v = getenv(name);
  return v ? v : "";
}

// A pseudo-terminal whose other side is read continuously (as a terminal would),
// with the platform on its terminal side.
class TerminalPlatformTest : public ::testing::Test {
 protected:
  // Fixes the environment first, then opens the pseudo-terminal and starts the threads, and builds
  // the platform last. A skip or a failed assertion returns from here early, with some members
  // never filled in, so TearDown checks each descriptor, thread and pointer before using it.
  void SetUp() override {
    saved_term_ = Env("TERM");
    had_term_ = getenv("TERM") != nullptr;
    saved_tmux_ = Env("TMUX");
    had_tmux_ = getenv("TMUX") != nullptr;
    setenv("TERM", "xterm-256color", 1);
    unsetenv("TMUX");
    // Both variables can stand in for the window size when the kernel reports none, so values
    // inherited from the developer's shell would change what the size tests see. The old values
    // are kept as name and value pairs, and TearDown puts them back.
    for (const char* name : {"LINES", "COLUMNS"}) {
      if (const char* v = getenv(name)) saved_size_env_.emplace_back(name, v);
      unsetenv(name);
    }

    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process. In return the kernel sends the process no SIGWINCH when the size changes, so the
    // tests follow SetSize with their own kill.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) GTEST_SKIP() << "no pseudo-terminals on this machine";
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    // 80 by 25 is the smallest size at which the course is drawn, so the platform starts without
    // the too-small message and without asking for a larger window. Tests of other sizes call
    // SetSize again before they build a new platform.
    SetSize(80, 25);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    reader_ = std::thread([this] { ReadLoop(); });
    // A hang inside a platform call would block the test's own thread, where no assertion could
    // report it, so a second thread aborts the process instead. The 30 seconds run from here until
    // TearDown sets done_, which covers the whole test body and not a single wait.
    watchdog_ = std::thread([this] {
      std::unique_lock lock(done_mutex_);
      if (!done_cv_.wait_for(lock, std::chrono::seconds(30), [this] { return done_; })) {
        std::fprintf(stderr, "terminal platform test hung for 30 s\n");
        std::abort();
      }
    });
    tp_ = std::make_unique<TerminalPlatform>(con_, slave_, slave_);
  }

  // A short wait of the platform, which draws: what the helpers below loop over.
  static constexpr int64_t kLoopWaitNs = 2'000'000;
  // The result is ignored because the call is wanted for its drawing. WaitKey leaves a key in the
  // queue, so pumping loses no input, but with a key already queued it returns at once and a loop
  // of pumps then runs without pausing.
  void Pump() { tp_->WaitKey(kLoopWaitNs); }

  // Takes over the pseudo-terminal (raw mode), as the first key read would.
  void Begin() {
    // The first key check makes the platform start up, and Settle then lets the start-up output
    // arrive. That output stays in out_, so a test that looks at later bytes alone still needs its
    // own starting position.
    tp_->KeyPressed();
    Settle();
  }

  // The order matters. Restore writes to the terminal, so the reader must still be draining the
  // other side. The reader has to be joined before the descriptors are closed, because it polls
  // master_. Restore may already have been called by the test, which is harmless since it can be
  // repeated.
  void TearDown() override {
    if (tp_) tp_->Restore();
    tp_.reset();
    {
      std::lock_guard lock(done_mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    if (watchdog_.joinable()) watchdog_.join();
    StopReader();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    if (had_term_) {
      setenv("TERM", saved_term_.c_str(), 1);
    } else {
      unsetenv("TERM");
    }
    if (had_tmux_) setenv("TMUX", saved_tmux_.c_str(), 1);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    for (const auto& [name, value] : saved_size_env_) setenv(name.c_str(), value.c_str(), 1);
  }

  // Runs on its own thread and plays the terminal's part of taking in output. Without it, unread
  // bytes would fill the pseudo-terminal's buffer and a write by the platform could block. The 10
  // ms poll limit bounds how long a raised stop_reader_ goes unnoticed.
  void ReadLoop() {
    char buf[4096];
    while (!stop_reader_) {
      struct pollfd p {
        master_, POLLIN, 0
      };
      if (poll(&p, 1, 10) <= 0) continue;
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        // After a hang-up or an error, poll can go on reporting the descriptor as ready while read
        // yields nothing. The pause keeps the loop from spinning, and the stop flag is still
        // checked on every turn.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      // The lock covers the append and not the poll or the read, so Output and OutputSize never
      // wait for the terminal to send something.
      std::lock_guard lock(mutex_);
      out_.append(buf, static_cast<std::size_t>(n));
    }
  }

  // Can be called twice: after the first join the thread is no longer joinable. The test that
  // closes the terminal calls it early, and TearDown calls it again.
  void StopReader() {
    stop_reader_ = true;
    if (reader_.joinable()) reader_.join();
  }

  // Sets the size that the kernel reports for both sides of the pseudo-terminal. The platform
  // learns of it when it is built and started afterwards, or when a running one receives SIGWINCH.
  void SetSize(int cols, int rows) {
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
  }

  // Keys typed on the terminal; call Begin() first, or the line discipline of the
  // untouched terminal would take Ctrl-C, Backspace and Enter for itself.
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), (ssize_t)bytes.size());
  }

  std::string Output() {
    std::lock_guard lock(mutex_);
    return out_;
  }
  std::size_t OutputSize() {
    std::lock_guard lock(mutex_);
    return out_.size();
  }
  // Waits (in short waits of the platform, which draws) until the terminal has
  // been sent `text` after position `from`.
  bool AwaitOutput(const std::string& text, std::size_t from = 0, int timeout_ms = 2000) {
    // The text must appear as one unbroken run of bytes, so it is found only if the platform sends
    // no escape sequence in the middle of it. With `from` set to an earlier OutputSize(), the same
    // text drawn before that point does not count.
    auto t0 = Clock::now();
    while (MsSince(t0) < timeout_ms) {
      Pump();
      std::string o = Output();
      if (o.size() > from && o.find(text, from) != std::string::npos) return true;
    }
    return false;
  }
  // Nothing was written to the terminal and its modes are as they were.
  void ExpectTerminalUntouched() {
    Settle();
    EXPECT_EQ(Output(), "");
    struct termios now {};
    ASSERT_EQ(tcgetattr(slave_, &now), 0);
    EXPECT_EQ(now.c_lflag, before_.c_lflag);
    EXPECT_EQ(now.c_oflag, before_.c_oflag);
  }
  // Lets the terminal side catch up with everything sent so far.
  void Settle() {
    // Returns after five samples in a row, 10 ms apart, show no growth, so it takes at least 50
    // ms, and a single new byte starts the count again. It does not call the platform, so nothing
    // new is drawn meanwhile and only bytes already sent can arrive.
    std::size_t n = OutputSize();
    for (int quiet = 0; quiet < 5;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::size_t m = OutputSize();
      quiet = m == n ? quiet + 1 : 0;
      n = m;
    }
  }

  // The tests write to this console directly, and nothing reaches the terminal until a call on tp_
  // draws the difference. The platform is built on it, so it is declared first and outlives tp_.
  Console con_;
  std::unique_ptr<TerminalPlatform> tp_;
  // -1 means not open. TearDown relies on it after a skipped SetUp, and so does the test that
  // closes master_ itself, to avoid closing a descriptor number twice.
  int master_ = -1, slave_ = -1;
  struct termios before_ {};

 private:
  std::string saved_term_, saved_tmux_;
  std::vector<std::pair<std::string, std::string>> saved_size_env_;
  bool had_term_ = false, had_tmux_ = false;
  std::thread reader_, watchdog_;
  std::mutex done_mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::atomic<bool> stop_reader_{false};
  std::mutex mutex_;
  // Everything the terminal was sent since SetUp, guarded by mutex_. It is only ever appended to,
  // so a size taken earlier remains a valid position from which to look at newer output.
  std::string out_;
};

TEST_F(TerminalPlatformTest, NothingHappensToTheTerminalBeforeItIsNeeded) {
  tp_->GetTime();
  tp_->NoSound();
  tp_->Restore();
  ExpectTerminalUntouched();
}

// The stop comes from the first key check and not from the constructor, which stands outside the
// try block. It must come before any byte or mode change, since after such a stop the message is
// to be read on an ordinary terminal.
TEST_F(TerminalPlatformTest, UnknownTerminalTypeStopsWithTheTerminalUntouched) {
  struct Case {
    const char* term;  // nullptr: TERM not set
    const char* says;
  } cases[] = {{"dk-no-such-terminal", "dk-no-such-terminal"}, {nullptr, "TERM is not set"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term ? c.term : "(unset)");
    if (c.term)
      setenv("TERM", c.term, 1);
    else
      unsetenv("TERM");
    tp_ = std::make_unique<TerminalPlatform>(con_, slave_, slave_);
    try {
      tp_->KeyPressed();
      ADD_FAILURE() << "no stop";
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.exit_code, 1);
      EXPECT_NE(stop.message.find(c.says), std::string::npos) << stop.message;
    }
    tp_->Restore();
    ExpectTerminalUntouched();
  }
  setenv("TERM", "xterm-256color", 1);
}

TEST_F(TerminalPlatformTest, ATooSmallWindowIsAskedToGrowToHoldTheCourse) {
  struct Case {
    int cols, rows;
    bool tmux;
    const char* request;  // nullptr: none
  } cases[] = {
      {80, 24, false, "\x1b[8;25;80t"},    // a new terminal window's usual size
      {132, 20, false, "\x1b[8;25;132t"},  // only the short side grows
      {70, 30, false, "\x1b[8;30;80t"},   {80, 25, false, nullptr},
      {132, 43, false, nullptr},          {80, 24, true, nullptr},  // a tmux pane is not a window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows) +
                 (c.tmux ? " in tmux" : ""));
    if (c.tmux) setenv("TMUX", "/tmp/tmux-test,1,0", 1);
    SetSize(c.cols, c.rows);
    std::size_t base = OutputSize();
    tp_ = std::make_unique<TerminalPlatform>(con_, slave_, slave_);
    con_.GotoXY(1, 1);
    con_.Write("drawn");
    const std::string shown =
        c.rows >= 25 && c.cols >= 80 ? std::string("drawn") : TooSmallShown(c.cols, c.rows);
    ASSERT_TRUE(AwaitOutput(shown, base));
    std::string o = Output().substr(base);
    std::size_t at = o.find("\x1b[8;");
    if (c.request) {
      EXPECT_EQ(o.find(c.request), at) << "asked for another size, or not at all";
      EXPECT_LT(at, o.find(shown)) << "asked only after drawing";
    } else {
      EXPECT_EQ(at, std::string::npos) << "a window size was asked for";
    }
    tp_->Restore();
    unsetenv("TMUX");
  }
  SetSize(80, 25);
}

// The window starts at 80 by 24 and 80 by 25 is requested. If it has exactly that size at the end,
// Restore asks for 24 rows again. At 100 by 40 someone else has chosen the size, and it is left
// alone.
TEST_F(TerminalPlatformTest, AGrownWindowGetsItsSizeBackUnlessTheUserResizedIt) {
  struct Case {
    int later_cols, later_rows;  // the size at the end
    bool asked_back;
  } cases[] = {{80, 25, true}, {100, 40, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.later_cols) + "x" + std::to_string(c.later_rows));
    SetSize(80, 24);
    tp_ = std::make_unique<TerminalPlatform>(con_, slave_, slave_);
    con_.GotoXY(1, 1);
    con_.Write("grown");
    std::size_t base = OutputSize();
    ASSERT_TRUE(AwaitOutput("\x1b[8;25;80t", base));
    // The terminal grows the window (or the user resizes it).
    SetSize(c.later_cols, c.later_rows);
    kill(getpid(), SIGWINCH);
    ASSERT_TRUE(AwaitOutput("grown", base));
    Settle();
    // The position is taken after Settle, so the text cut from here on holds what Restore sent and
    // none of the earlier request to grow.
    std::size_t before_end = OutputSize();
    tp_->Restore();
    Settle();
    std::string end = Output().substr(before_end);
    EXPECT_EQ(end.find("\x1b[8;24;80t") != std::string::npos, c.asked_back)
        << "at the end: " << end.size() << " bytes";
    // Where no size is asked for, the right-hand find gives npos, the largest value, so the check
    // then only requires that the alternate screen was left.
    EXPECT_LT(end.find("\x1b[?1049l"), end.find("\x1b[8;"))
        << "resized before leaving the alternate screen";
  }
  SetSize(80, 25);
}

TEST_F(TerminalPlatformTest, KeysComeOutInOrderAsPcKeyBytes) {
  Begin();
  Type(
      "\x1b[6~"
      "a"
      "\xd7\x90"
      "\x1bOs"
      "\r"
      "\x7f");
  // The Hebrew letter as the key it is on (א is on T).
  const uint8_t want[] = {0, 81, 'a', 't', '3', 13, 8};
  for (uint8_t w : want) {
    EXPECT_EQ(tp_->ReadKey(), w);
    if (w == 0) {
      EXPECT_TRUE(tp_->KeyPressed()) << "the scan code waits after the 0";
    }
  }
  EXPECT_FALSE(tp_->KeyPressed());
}

// An Esc byte may be the start of a longer key sequence, so the platform can call it a lone Esc
// only after kEscTimeoutMs without a further byte. The lower bound proves that it waited for the
// rest, with 5 ms of slack because the byte was written before the clock was read.
TEST_F(TerminalPlatformTest, LoneEscIsDecidedPromptly) {
  Begin();
  Type("\x1b");
  auto t0 = Clock::now();
  EXPECT_EQ(tp_->ReadKey(), 27);
  double ms = MsSince(t0);
  EXPECT_GE(ms, kEscTimeoutMs - 5);
  EXPECT_LT(ms, 250) << "a lone Esc must not wait long";
}

TEST_F(TerminalPlatformTest, KeyPressedAnswersAtOnceAndSeesTypedKeys) {
  Begin();
  auto t0 = Clock::now();
  // A hundred checks within 50 ms leave half a millisecond for each, so even a 1 ms sleep inside
  // KeyPressed would fail here.
  for (int i = 0; i < 100; ++i) ASSERT_FALSE(tp_->KeyPressed());
  EXPECT_LT(MsSince(t0), 50) << "a check for a key must not sleep";
  // A key already in the terminal is seen by the very next check.
  Type("k");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(tp_->KeyPressed());
  EXPECT_EQ(tp_->ReadKey(), 'k');
  // So is the scan code after the 0 of an extended key (what FUNKEY asks).
  Type("\x1b[6~");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(tp_->ReadKey(), 0);
  EXPECT_TRUE(tp_->KeyPressed());
  EXPECT_EQ(tp_->ReadKey(), 81);
  EXPECT_FALSE(tp_->KeyPressed());
}

TEST_F(TerminalPlatformTest, WaitKeyLastsUntilAKeyOrItsTimeAndSaysHowLong) {
  Begin();
  // Without a key: the time given, reported as waited.
  for (int64_t timeout_ms : {5, 60}) {
    auto t0 = Clock::now();
    const int64_t waited = tp_->WaitKey(timeout_ms * 1'000'000);
    const double ms = MsSince(t0);
    // The time reported may not fall short of the time asked for, since callers add it up as time
    // passed. It may not exceed the time measured around the call either, apart from 0.01 ms for
    // rounding.
    EXPECT_GE(waited, timeout_ms * 1'000'000) << timeout_ms << " ms";
    EXPECT_LE(waited / 1e6, ms + 0.01) << "more reported than waited";
    EXPECT_LT(ms, timeout_ms + 50) << timeout_ms << " ms";
  }
  // A key ends a wait without a limit at once; the key stays queued, and a wait
  // with a key already there lasts nothing.
  std::thread typist([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    Type("k");
  });
  // The clock starts after the typist thread does, so part of its 80 ms may already be gone. That
  // is why the lower bound below is 70 ms.
  auto t0 = Clock::now();
  const int64_t waited = tp_->WaitKey(-1);
  const double ms = MsSince(t0);
  typist.join();
  EXPECT_GE(waited, 70'000'000);
  EXPECT_LE(waited / 1e6, ms + 0.01);
  EXPECT_LT(ms, 500);
  // A wait without a limit that returns 0 shows that the earlier wait did not consume the key. Had
  // it done so, this call would block until the watchdog ended the process.
  EXPECT_EQ(tp_->WaitKey(-1), 0);
  EXPECT_TRUE(tp_->KeyPressed());
  EXPECT_EQ(tp_->ReadKey(), 'k');
}

// Voluntary context switches of the calling thread: each time it slept and woke.
long Wakeups() {
  // RUSAGE_THREAD is specific to Linux and leaves out the other threads of the fixture. The
  // counter runs from the start of the thread, so callers subtract an earlier reading.
  struct rusage ru {};
  getrusage(RUSAGE_THREAD, &ru);
  return ru.ru_nvcsw;
}

// A wait for a key sleeps through: it wakes only for a blink phase (every
// kBlinkPhaseMs) where something blinks, and not at all on a steady screen.
// Counted over two seconds, with margins for a loaded machine.
TEST_F(TerminalPlatformTest, AKeyWaitWakesOnlyForBlinkPhases) {
  con_.GotoXY(1, 1);
  con_.Write("steady");
  ASSERT_TRUE(AwaitOutput("steady"));
  Settle();
  struct Case {
    bool blink;
    long min_wakeups, max_wakeups;
  } cases[] = {{false, 0, 2}, {true, 5, 10}};  // in 2 s: none, or 7.5 phase changes
  // The steady case has to come first, because the blinking text written for the second case stays
  // on the console.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blink ? "blinking" : "steady");
    if (c.blink) {
      con_.GotoXY(10, 5);
      // 132 is 128, the blink bit of a CRT text colour, plus 4 for red.
      con_.TextColor(132);
      con_.Write("BLINK");
      ASSERT_TRUE(AwaitOutput("BLINK"));
    }
    std::thread typist([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2000));
      Type("k");
    });
    // The counters are read after the typist has been started and again before it is joined, so
    // neither creating the thread nor sleeping in join is charged to the wait.
    const long before = Wakeups();
    const double cpu0 = ThreadCpu();
    const int64_t waited = tp_->WaitKey(-1);
    const double cpu = ThreadCpu() - cpu0;
    const long wakeups = Wakeups() - before;
    typist.join();
    std::printf("%s: %ld wake-ups and %.3f ms of CPU in a wait of %.2f s\n",
                c.blink ? "blinking" : "steady", wakeups, cpu * 1e3, waited / 1e9);
    if (!c.blink) {
      EXPECT_LT(cpu, 0.002) << "a steady wait works";
    }
    EXPECT_GE(wakeups, c.min_wakeups);
    EXPECT_LE(wakeups, c.max_wakeups);
    // Takes the key out of the queue. If it stayed, the next case's wait would return at once and
    // count no wake-ups.
    EXPECT_EQ(tp_->ReadKey(), 'k');
  }
}

TEST_F(TerminalPlatformTest, DelayShowsTheScreenFirstAndKeepsTypedKeys) {
  Begin();
  con_.GotoXY(1, 1);
  con_.Write("delay-mark");
  std::atomic<bool> seen_during{false};
  // Delay blocks the test's thread, so another thread has to look at the output while it runs. It
  // types q as soon as the mark is seen, or after 150 ms without it, and either way the key
  // arrives well within the 300 ms delay.
  std::thread watcher([&] {
    auto t0 = Clock::now();
    while (MsSince(t0) < 150) {
      if (Output().find("delay-mark") != std::string::npos) {
        seen_during = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Type("q");
  });
  auto t0 = Clock::now();
  tp_->Delay(300);
  double ms = MsSince(t0);
  watcher.join();
  EXPECT_TRUE(seen_during) << "the screen was not shown before the delay";
  EXPECT_GE(ms, 299);
  EXPECT_LT(ms, 400) << "a key typed during the delay must not end or lengthen it";
  EXPECT_TRUE(tp_->KeyPressed());
  EXPECT_EQ(tp_->ReadKey(), 'q');
}

// The Hebrew text is already stored in the order in which it is to appear from left to right. A
// terminal that reordered it would turn it round again, so the mode must be off before the first
// glyph goes out.
TEST_F(TerminalPlatformTest, TurnsTerminalBidiOffThenDrawsCodePage862Glyphs) {
  con_.GotoXY(5, 3);
  con_.Write("\xc9\xcd\xbb \x80\x81\x9a 12"sv);
  const std::string glyphs = "╔═╗ אבת 12";
  ASSERT_TRUE(AwaitOutput(glyphs));
  std::string o = Output();
  std::size_t alternate = o.find("\x1b[?1049h");
  std::size_t bidi = o.find("\x1b[8l\x1b[?77096h");
  ASSERT_NE(alternate, std::string::npos) << "alternate screen not entered";
  ASSERT_NE(bidi, std::string::npos) << "terminal bidi mode not turned off";
  // On the alternate screen, before anything is drawn: no line is written in
  // the terminal's reordering mode.
  EXPECT_LT(alternate, bidi);
  EXPECT_LT(bidi, o.find(glyphs));
  // The three bytes are the UTF-8 form of the first box corner. Its first occurrence must be the
  // one inside the full text, which rules out a partial drawing ahead of the mode change.
  EXPECT_EQ(o.find("\xe2\x95\x94"), o.find(glyphs))
      << "a glyph drawn before the bidi mode was sent";
}

TEST_F(TerminalPlatformTest, SendsOnlyWhatChanged) {
  con_.GotoXY(1, 1);
  con_.Write("first screen");
  ASSERT_TRUE(AwaitOutput("first screen"));
  Settle();
  std::size_t base = OutputSize();
  // Each check gives the platform a chance to draw, so repeating it fifty times would show a
  // screen that is resent without a change.
  for (int i = 0; i < 50; ++i) tp_->KeyPressed();
  Settle();
  EXPECT_EQ(OutputSize(), base) << "an unchanged screen is sent again";

  con_.GotoXY(40, 12);
  con_.Write('Z');
  ASSERT_TRUE(AwaitOutput("Z", base));
  Settle();
  std::size_t sent = OutputSize() - base;
  std::printf("one changed cell: %zu bytes sent\n", sent);
  EXPECT_LT(sent, 100u);
}

// The two changes stand 75 columns apart in one row, which catches an update that tracks only the
// latest change of a row. The second half shows that cells are compared by their content at
// drawing time: X is replaced by the same dash before any pump, so nothing differs.
TEST_F(TerminalPlatformTest, ChangesAtBothEndsOfARowAreSentAndAChangeUndoneIsNot) {
  con_.GotoXY(1, 7);
  con_.Write(std::string(80, '-'));
  ASSERT_TRUE(AwaitOutput("-----"));
  Settle();
  std::size_t base = OutputSize();
  con_.GotoXY(3, 7);
  con_.Write('L');
  con_.GotoXY(78, 7);
  con_.Write('R');
  ASSERT_TRUE(AwaitOutput("R", base));
  Settle();
  EXPECT_NE(Output().find('L', base), std::string::npos) << "the left change was not sent";
  // A cell written and written back before the update sends nothing.
  base = OutputSize();
  con_.GotoXY(40, 7);
  con_.Write('X');
  con_.GotoXY(40, 7);
  con_.Write('-');
  // Moving the cursor is a real change and may be sent, which is why the limit below is a few
  // bytes and not zero.
  con_.GotoXY(1, 1);
  for (int i = 0; i < 5; ++i) Pump();
  Settle();
  EXPECT_EQ(Output().find('X', base), std::string::npos);
  EXPECT_LT(OutputSize() - base, 12u) << "more than a cursor move";
}

TEST_F(TerminalPlatformTest, BlinkingCellsAreRedrawnAboutTwiceASecond) {
  // Steady screen first: nothing is sent while polling.
  con_.GotoXY(1, 1);
  con_.Write("steady");
  ASSERT_TRUE(AwaitOutput("steady"));
  Settle();
  // Counts bursts of output and not bytes. It pumps until the size differs from the last one seen,
  // counts one change, lets the rest of that burst arrive, and takes the new size as the base for
  // the next.
  auto changes_in = [this](int ms) {
    int changes = 0;
    std::size_t last = OutputSize();
    auto t0 = Clock::now();
    while (MsSince(t0) < ms) {
      Pump();
      std::size_t now = OutputSize();
      if (now != last) {
        ++changes;
        // One change is one burst of output; let it finish.
        for (int k = 0; k < 10; ++k) tp_->KeyPressed();
        last = OutputSize();
      }
    }
    return changes;
  };
  EXPECT_EQ(changes_in(300), 0);

  con_.GotoXY(10, 5);
  con_.TextColor(132);  // blinking red
  // The text is not awaited before counting starts, so its first drawing is counted together with
  // the phase changes.
  con_.Write("BLINK");
  int changes = changes_in(900);
  // The first draw, then a phase change every kBlinkPhaseMs: 4 or 5.
  EXPECT_GE(changes, 3);
  EXPECT_LE(changes, 6);
}

// The printable text of terminal output: escape sequences and controls dropped.
std::string PrintedText(const std::string& bytes) {
  // Works byte by byte. From ESC[31m, AB and ESC(B it keeps AB: the first sequence is skipped up
  // to its final m, the last one as three bytes. UTF-8 text passes through whole.
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Unsigned, because the bytes of UTF-8 letters are 0x80 and above. As a signed char they would
    // be negative and would be dropped with the controls.
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1b) {
      // CSI: parameters up to the final byte; a character set choice: one byte.
      if (i + 1 < bytes.size() && bytes[i + 1] == '[') {
        i += 2;
        while (i < bytes.size() && !(bytes[i] >= '@' && bytes[i] <= '~')) ++i;
      } else {
        // Steps over the byte after ESC, and over one more when that byte is a parenthesis. The
        // loop's own increment then moves on to the next character. A lone ESC at the end of the
        // text simply ends the loop.
        i += 1 + (i + 1 < bytes.size() && (bytes[i + 1] == '(' || bytes[i + 1] == ')'));
      }
    } else if (b >= 0x20) {
      text += bytes[i];
    }
  }
  return text;
}

TEST_F(TerminalPlatformTest, ABlinkToggleSendsOnlyTheBlinkingCells) {
  con_.GotoXY(1, 5);
  con_.Write("steady text on the row ");
  con_.TextColor(132);  // blinking red
  con_.Write("BLINK");
  con_.TextColor(14);
  con_.Write(" and more steady text");
  con_.GotoXY(1, 1);
  ASSERT_TRUE(AwaitOutput("BLINK"));
  Settle();
  // Four phase changes, each read as one burst of output.
  for (int toggle = 0; toggle < 4; ++toggle) {
    // The position is taken before pumping, and the pumps stop at the first new byte. Settle then
    // collects the rest without calling the platform, so a second phase change cannot slip into
    // the same burst.
    std::size_t base = OutputSize();
    auto t0 = Clock::now();
    while (OutputSize() == base && MsSince(t0) < 1000) Pump();
    ASSERT_GT(OutputSize(), base) << "no blink within a second";
    Settle();
    std::string burst = Output().substr(base);
    // The letters are expected on every toggle, so both phases send the text itself and differ in
    // the escape sequences around it.
    EXPECT_EQ(PrintedText(burst), "BLINK") << "toggle " << toggle;
    EXPECT_LT(burst.size(), 40u) << "toggle " << toggle;
  }
}

TEST_F(TerminalPlatformTest, BlinkPhasesRedrawEveryBlinkingRunAndStopWithTheBlink) {
  // Two blinking runs far apart on one row: a phase change redraws both, and
  // nothing of the steady text between or around them.
  con_.GotoXY(1, 7);
  con_.Write("left ");
  con_.TextColor(132);
  con_.Write("AB");
  con_.TextColor(14);
  con_.Write(" steady text between the two blinking runs ");
  con_.TextColor(130);
  con_.Write("CD");
  con_.TextColor(14);
  con_.Write(" right");
  con_.GotoXY(1, 1);
  ASSERT_TRUE(AwaitOutput("right"));
  Settle();
  // Returns what was sent from now until the output falls quiet, or an empty string if nothing
  // came within the limit. The empty result is what the last check of this test expects.
  auto next_burst = [this](int within_ms) {
    std::size_t base = OutputSize();
    auto t0 = Clock::now();
    while (OutputSize() == base && MsSince(t0) < within_ms) Pump();
    Settle();
    return Output().substr(base);
  };
  for (int toggle = 0; toggle < 2; ++toggle)
    EXPECT_EQ(PrintedText(next_burst(1000)), "ABCD") << "toggle " << toggle;
  // The row rewritten without blinking: drawn once, then never again.
  con_.GotoXY(6, 7);
  con_.TextColor(14);
  con_.Write("ab");
  // Column 51 is where CD stood: five characters and AB take columns 1 to 7, and the steady text
  // of 43 characters takes columns 8 to 50. Lower case makes the rewritten cells distinct from a
  // late blink of the old ones.
  con_.GotoXY(51, 7);
  con_.Write("cd");
  con_.GotoXY(1, 1);
  EXPECT_EQ(PrintedText(next_burst(1000)), "abcd");
  EXPECT_EQ(next_burst(700), "");
}

TEST_F(TerminalPlatformTest, NoSoundLibraryBeforeTheFirstTone) {
  // In a fresh process: other tests here have loaded SDL already.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code: 1 if the library was mapped before any tone, 2 if it
  // was still missing after one, 3 for both. The threadsafe style runs the test binary anew up to
  // this statement, which suits a fixture whose threads a plain fork would not carry over.
  EXPECT_EXIT(
      {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        auto mapped = [] {
          // The kernel lists every file mapped into the process here, so a library loaded at run
          // time shows up as well as one linked in. If the list cannot be opened, the answer is
          // false.
          FILE* f = std::fopen("/proc/self/maps", "r");
          char line[4096];
          bool found = false;
          while (f && std::fgets(line, sizeof line, f))
            found = found || std::strstr(line, "/libSDL2") != nullptr;
          if (f) std::fclose(f);
          return found;
        };
        int fails = 0;
        con_.GotoXY(1, 1);
        con_.Write("screen");
        for (int i = 0; i < 3; ++i) tp_->KeyPressed();
        tp_->Delay(20);
        fails |= mapped() ? 1 : 0;
        tp_->Sound(300);
        tp_->Delay(100);
        tp_->NoSound();
        fails |= mapped() ? 0 : 2;
        tp_->Restore();
        std::_Exit(fails);
      },
      ::testing::ExitedWithCode(0), "");
}

// --visual-bell: a wrong key's tone flashes the screen with the terminal's flash
// string (xterm's: reverse video, 100 ms, normal video), with its delay kept;
// another tone does not flash, nor does anything without the option.
TEST_F(TerminalPlatformTest, TheErrorToneFlashesTheScreenOnlyWithTheVisualBell) {
  const std::string saved_driver = Env("SDL_AUDIODRIVER");
  const bool had_driver = getenv("SDL_AUDIODRIVER") != nullptr;
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::string on = "\x1b[?5h", off = "\x1b[?5l";
  auto count = [](const std::string& s, const std::string& what) {
    int n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  };
  Begin();
  tp_->Sound(kErrorToneHz);
  tp_->Delay(150);
  tp_->NoSound();
  Settle();
  EXPECT_EQ(count(Output(), on), 0) << "flashed without the option";

  tp_->SetVisualBell(true);
  tp_->Sound(800);  // the end of a key-location series
  tp_->Delay(150);
  tp_->NoSound();
  Settle();
  EXPECT_EQ(count(Output(), on), 0) << "a tone that is not a wrong key's flashed";

  // The error tone as the course sounds it: two tones of 200 ms, each flashing.
  std::size_t base = OutputSize();
  for (int tone = 1; tone <= 2; ++tone) {
    SCOPED_TRACE("tone " + std::to_string(tone));
    tp_->Sound(kErrorToneHz);
    tp_->Delay(20);
    Settle();  // no waits of the platform meanwhile: it sends nothing
    EXPECT_EQ(count(Output().substr(base), on), tone) << "no reverse video as the tone starts";
    EXPECT_EQ(count(Output().substr(base), off), tone - 1) << "the flash ended before its 100 ms";
    tp_->Delay(180);
    tp_->NoSound();
    Settle();
    EXPECT_EQ(count(Output().substr(base), off), tone) << "the screen stayed in reverse video";
  }
  EXPECT_LT(Output().find(on, base), Output().find(off, base));

  // Given back in the middle of a flash: normal video first.
  base = OutputSize();
  tp_->Sound(kErrorToneHz);
  tp_->Restore();
  Settle();
  const std::string end = Output().substr(base);
  ASSERT_NE(end.find(off), std::string::npos) << "left in reverse video";
  EXPECT_LT(end.find(on), end.find(off));
  EXPECT_LT(end.find(off), end.find("\x1b[?1049l")) << "normal video after leaving the screen";

  if (had_driver) {
    setenv("SDL_AUDIODRIVER", saved_driver.c_str(), 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
}

TEST_F(TerminalPlatformTest, TerminalModesAndHandlersAreGivenBack) {
  struct sigaction old_term {};
  // Read after the platform was built but before its first use. The later comparison therefore
  // also shows that the handler is installed on first use and not by the constructor.
  sigaction(SIGTERM, nullptr, &old_term);
  tp_->KeyPressed();
  struct termios during {};
  ASSERT_EQ(tcgetattr(slave_, &during), 0);
  // With ICANON off, keys arrive without waiting for Enter, and with ECHO off they do not appear
  // on the drawn screen. With ISIG off, Ctrl-C arrives as a byte, which the platform itself must
  // turn into a stop.
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u) << "not in raw mode";
  EXPECT_EQ(during.c_iflag & (ICRNL | IXON), 0u);
  struct sigaction installed {};
  sigaction(SIGTERM, nullptr, &installed);
  EXPECT_NE(installed.sa_handler, old_term.sa_handler);

  tp_->Restore();
  tp_->Restore();  // idempotent
  struct termios after {};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
  EXPECT_EQ(after.c_oflag, before_.c_oflag);
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_cflag, before_.c_cflag);
  EXPECT_EQ(0, memcmp(after.c_cc, before_.c_cc, sizeof after.c_cc));
  struct sigaction back {};
  sigaction(SIGTERM, nullptr, &back);
  EXPECT_EQ(back.sa_handler, old_term.sa_handler);

  Settle();
  std::string o = Output();
  // Searches from the end for the last departure from the alternate screen. The bidi mode and the
  // cursor must be given back after it, so that they apply to the screen the user returns to.
  std::size_t leave = o.rfind("\x1b[?1049l");
  ASSERT_NE(leave, std::string::npos) << "alternate screen not left";
  EXPECT_NE(o.find("\x1b[8h\x1b[?77096l", leave), std::string::npos) << "bidi mode not restored";
  EXPECT_NE(o.find("\x1b[?25h", leave), std::string::npos) << "cursor not made visible";
}

TEST_F(TerminalPlatformTest, CtrlCStopsLikeAnInterrupt) {
  Begin();
  Type("\x03");
  try {
    tp_->ReadKey();
    FAIL() << "Ctrl-C did not stop";
  } catch (const ProgramStop& stop) {
    // An exit code of 128 plus the signal number is the shell's convention for a program ended by
    // a signal, here 130. The signal is also carried separately, and the empty message means there
    // is nothing to print.
    EXPECT_EQ(stop.exit_code, 128 + SIGINT);
    EXPECT_EQ(stop.signal, SIGINT);
    EXPECT_EQ(stop.message, "");
  }
}

TEST_F(TerminalPlatformTest, StopSignalsEndEveryWait) {
  struct Case {
    int sig;
    const char* wait;
  } cases[] = {{SIGTERM, "ReadKey"}, {SIGHUP, "WaitKey"},    {SIGINT, "Delay"},
               {SIGQUIT, "ReadKey"}, {SIGPIPE, "WaitKey"},   {SIGUSR1, "Delay"},
               {SIGUSR2, "ReadKey"}, {SIGALRM, "WaitKey"},   {SIGXCPU, "Delay"},
               {SIGXFSZ, "ReadKey"}, {SIGVTALRM, "WaitKey"}, {SIGPROF, "Delay"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.sig)) + " in " + c.wait);
    // Each case needs a fresh platform, because the one before it was stopped and restored. The
    // key check that follows makes it install its handlers.
    tp_ = std::make_unique<TerminalPlatform>(con_, slave_, slave_);
    tp_->KeyPressed();
    struct sigaction now {};
    sigaction(c.sig, nullptr, &now);
    ASSERT_NE(now.sa_handler, SIG_DFL) << "no handler: the signal would end the tests";
    // From another thread while the platform waits: the handler must wake the wait.
    std::thread sender([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // A signal sent to the process may be handled on any thread that does not block it, not
      // necessarily the waiting one. An interrupted system call is therefore not enough, and the
      // handler has to wake the wait by other means.
      kill(getpid(), c.sig);
    });
    auto t0 = Clock::now();
    bool stopped = false;
    try {
      if (std::string(c.wait) == "ReadKey") tp_->ReadKey();
      // The limit is 2 s in nanoseconds, the same as for Delay below. The check for less than 1000
      // ms thus tells a wait ended by the signal from one that merely ran out. ReadKey has no
      // limit, so there a missed signal would hang until the watchdog acts.
      if (std::string(c.wait) == "WaitKey") tp_->WaitKey(2'000'000'000);
      if (std::string(c.wait) == "Delay") tp_->Delay(2000);
    } catch (const ProgramStop& stop) {
      stopped = true;
      EXPECT_EQ(stop.exit_code, 128 + c.sig);
      EXPECT_EQ(stop.signal, c.sig);
    }
    sender.join();
    EXPECT_TRUE(stopped);
    EXPECT_LT(MsSince(t0), 1000);
    tp_->Restore();
  }
}

TEST_F(TerminalPlatformTest, TerminalThatGoesAwayEndsTheWait) {
  tp_->KeyPressed();
  // The reader has to be gone before the descriptor it polls is closed. Closing the master side
  // hangs up the terminal side, and setting master_ to -1 keeps TearDown from closing it again.
  StopReader();
  close(master_);
  master_ = -1;
  auto t0 = Clock::now();
  try {
    tp_->ReadKey();
    FAIL() << "no stop";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.signal, SIGHUP);
  }
  // Restore writes to a terminal that no longer exists and must return all the same. It stands
  // before the time check so that a hang in it is caught too.
  tp_->Restore();
  EXPECT_LT(MsSince(t0), 1000) << "hung on a terminal that is gone";
}

TEST_F(TerminalPlatformTest, KeysTypedWhileTheCourseCannotBeShownAreDropped) {
  SetSize(60, 20);
  Begin();
  Type("9x");
  Settle();
  for (int i = 0; i < 20; ++i)
    EXPECT_FALSE(tp_->KeyPressed()) << "a key of the small window came through";
  SetSize(80, 25);
  kill(getpid(), SIGWINCH);
  con_.GotoXY(1, 1);
  con_.Write("shown");
  ASSERT_TRUE(AwaitOutput("shown"));
  Type("k");
  EXPECT_EQ(tp_->ReadKey(), 'k');
  EXPECT_FALSE(tp_->KeyPressed());
  // Ctrl-C still stops while the window is small.
  SetSize(60, 20);
  kill(getpid(), SIGWINCH);
  ASSERT_TRUE(AwaitOutput(TooSmallShown(60, 20)));
  Type("\x03");
  try {
    for (int i = 0; i < 200; ++i) tp_->KeyPressed();
    ADD_FAILURE() << "Ctrl-C did not stop";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.signal, SIGINT);
  }
  SetSize(80, 25);
}

TEST_F(TerminalPlatformTest, SmallTerminalShowsTheMessageUntilResized) {
  con_.GotoXY(1, 1);
  con_.Write("course screen");
  ASSERT_TRUE(AwaitOutput("course screen"));
  Settle();
  std::size_t base = OutputSize();
  SetSize(60, 20);
  kill(getpid(), SIGWINCH);  // the pseudo-terminal is not ours to signal by itself
  ASSERT_TRUE(AwaitOutput(TooSmallShown(60, 20), base));
  Settle();
  // Hebrew over English, at the top left of the cleared terminal, Hebrew drawn as
  // it stands (the terminal's reordering was turned off before anything was drawn).
  const std::array<std::string, 2> lines = TooSmallLines(60, 20, 59);
  const std::string o = Output();
  const std::size_t hebrew = o.find(lines[0], base), english = o.find(lines[1], base);
  ASSERT_NE(hebrew, std::string::npos);
  EXPECT_EQ(o.substr(hebrew + lines[0].size(), english - hebrew - lines[0].size()), "\x1b[2;1H")
      << "the English line starts the next row";
  EXPECT_LT(o.find(BidiOff(false)), hebrew);
  base = OutputSize();
  SetSize(80, 25);
  kill(getpid(), SIGWINCH);
  EXPECT_TRUE(AwaitOutput("course screen", base)) << "screen not back after the resize";
}

TEST_F(TerminalPlatformTest, TheSizeComesFromTheKernelThenTheEnvironmentThenTheTerminal) {
  struct Case {
    const char* name;
    int kernel_cols, kernel_rows;
    const char *lines, *columns;  // nullptr: not set
    const char* answer;           // the terminal's answer to the size question; nullptr: none
    bool asks;                    // the terminal is asked for its size
    bool fits;                    // the course is drawn (else the too-small message)
    const char* request;          // the window size asked for; nullptr: none
  } cases[] = {
      {"stale LINES and COLUMNS", 80, 25, "24", "80", nullptr, false, true, nullptr},
      {"the kernel says too small", 80, 24, "25", "80", nullptr, false, false, "\x1b[8;25;80t"},
      {"no kernel size: the environment", 0, 0, "30", "100", nullptr, false, true, nullptr},
      {"no kernel size, no environment: the terminal answers", 0, 0, nullptr, nullptr,
       "\x1b[24;80R", true, false, "\x1b[8;25;80t"},
      {"a key typed before the answer", 0, 0, nullptr, nullptr, "k\x1b[25;80R", true, true,
       nullptr},
      {"no answer: assumed to fit", 0, 0, nullptr, nullptr, nullptr, true, true, nullptr},
      {"a bad environment: the terminal asked", 0, 0, "x", "80", "\x1b[40;132R", true, true,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetSize(c.kernel_cols, c.kernel_rows);
    c.lines ? setenv("LINES", c.lines, 1) : unsetenv("LINES");
    c.columns ? setenv("COLUMNS", c.columns, 1) : unsetenv("COLUMNS");
    std::size_t base = OutputSize();
    tp_ = std::make_unique<TerminalPlatform>(con_, slave_, slave_);
    con_.GotoXY(1, 1);
    con_.Write("sized");
    // The terminal's side: answers the question once it is asked.
    std::thread terminal([&] {
      if (c.answer == nullptr) return;
      for (auto t0 = Clock::now(); MsSince(t0) < 2000; std::this_thread::sleep_for(1ms)) {
        if (Output().find(kAskSize, base) == std::string::npos) continue;
        Type(c.answer);
        return;
      }
    });
    auto t0 = Clock::now();
    tp_->KeyPressed();
    double start_ms = MsSince(t0);
    terminal.join();
    int rows = c.kernel_rows, cols = c.kernel_cols;
    if (c.answer) std::sscanf(std::strchr(c.answer, '['), "[%d;%dR", &rows, &cols);
    const std::string shown = c.fits ? std::string("sized") : TooSmallShown(cols, rows);
    ASSERT_TRUE(AwaitOutput(shown, base));
    std::string o = Output().substr(base);
    EXPECT_EQ(o.find(kAskSize) != std::string::npos, c.asks);
    std::size_t at = o.find("\x1b[8;");
    if (c.request)
      EXPECT_EQ(o.find(c.request), at) << "asked for another size, or not at all";
    else
      EXPECT_EQ(at, std::string::npos) << "a window size was asked for";
    if (c.asks && c.answer == nullptr) {
      EXPECT_GE(start_ms, 200) << "gave up on the answer too soon";
      EXPECT_LT(start_ms, 1000) << "waited too long for an answer";
    }
    if (std::string(c.answer ? c.answer : "").starts_with("k")) {
      EXPECT_EQ(tp_->ReadKey(), 'k') << "the key typed with the answer was lost";
    }
    tp_->Restore();
  }
  unsetenv("LINES");
  unsetenv("COLUMNS");
  SetSize(80, 25);
}

TEST_F(TerminalPlatformTest, APasteKeepsFifteenKeysAndEscAfterItActsNext) {
  Begin();
  Type(std::string(100, 'x'));
  Settle();
  // One check takes in all hundred bytes, of which fifteen keys are kept. The two reads that
  // follow leave thirteen waiting when Esc is typed.
  tp_->KeyPressed();
  EXPECT_EQ(tp_->ReadKey(), 'x');
  EXPECT_EQ(tp_->ReadKey(), 'x');
  Type("\x1b");
  // Long enough for the Esc to be recognised as a lone key. During the delay the keys still
  // waiting give way to it, so the next read returns 27 and the queue is then empty.
  tp_->Delay(2 * kEscTimeoutMs);  // the course's tone for a wrong key
  EXPECT_EQ(tp_->ReadKey(), 27) << "Esc waited behind the rest of the paste";
  EXPECT_FALSE(tp_->KeyPressed());
  // Typed keys that fit are all kept.
  Type("ab");
  Settle();
  EXPECT_EQ(tp_->ReadKey(), 'a');
  EXPECT_EQ(tp_->ReadKey(), 'b');
  int n = 0;
  Type(std::string(40, 'y'));
  Settle();
  while (tp_->KeyPressed()) {
    tp_->ReadKey();
    // Counts what is left of forty typed keys. The surplus is dropped on arrival and does not move
    // up as keys are read, otherwise the count would exceed fifteen.
    ++n;
  }
  EXPECT_EQ(n, 15);
}

TEST_F(TerminalPlatformTest, AfterSigcontTheTerminalIsTakenOverAgainAndRedrawn) {
  con_.GotoXY(1, 1);
  con_.Write("before the stop");
  ASSERT_TRUE(AwaitOutput("before the stop"));
  Settle();
  // What a shell does while the program is stopped: its own modes back.
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &before_), 0);
  std::size_t base = OutputSize();
  // The process was never really stopped, but SIGCONT still runs its handler, which is enough to
  // make the platform set up the terminal again.
  kill(getpid(), SIGCONT);
  ASSERT_TRUE(AwaitOutput("before the stop", base)) << "the screen was not drawn again";
  std::string o = Output().substr(base);
  EXPECT_NE(o.find("\x1b[?1049h"), std::string::npos) << "no alternate screen again";
  EXPECT_NE(o.find("\x1b[?7l"), std::string::npos) << "autowrap not off again";
  EXPECT_LT(o.find("\x1b[?1049h"), o.find("before the stop"));
  struct termios now {};
  ASSERT_EQ(tcgetattr(slave_, &now), 0);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u) << "not in raw mode again";
  // No Enter follows, so a terminal still in line mode would hold the key back and the read would
  // hang. Getting k proves that raw mode works again, beyond the flags checked above.
  Type("k");
  EXPECT_EQ(tp_->ReadKey(), 'k');
}

}  // namespace
}  // namespace dk::term
