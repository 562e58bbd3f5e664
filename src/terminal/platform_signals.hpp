// What the terminal platform's signal handlers share with it. The handlers only
// set these flags and wake the pump; a crash restores the terminal from
// g_crash. Only one TerminalPlatform holds the terminal.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>

namespace dk::term {

// Every signal whose default action ends the program without a crash: the wait
// ends, the terminal is given back and the program dies of the same signal.
inline constexpr int kStopSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,   SIGUSR1,
                                       SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
inline constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
// Signals whose handling the platform (or a library) may change, put back by Restore.
inline constexpr int kSavedSignals[] = {
    SIGINT,    SIGTERM, SIGHUP,   SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ,
    SIGVTALRM, SIGPROF, SIGWINCH, SIGTSTP, SIGCONT, SIGSEGV, SIGABRT, SIGBUS,  SIGFPE};

extern volatile sig_atomic_t g_stop_signal;
extern volatile sig_atomic_t g_resized;
extern volatile sig_atomic_t g_suspend;    // SIGTSTP: give the terminal back and stop
extern volatile sig_atomic_t g_continued;  // SIGCONT: take it over again
// The pump's self-pipe, written by the handlers (-1: none).
extern int g_wake_write;

// What a crash's handler puts back: the saved terminal modes and a reset string
// made in advance (no allocation in the handler).
struct CrashRestore {
  volatile sig_atomic_t active = 0;
  int in_fd = -1, out_fd = -1;
  struct termios saved {};
  char reset[512] = {};
  std::size_t reset_len = 0;
};
extern CrashRestore g_crash;

}  // namespace dk::term
