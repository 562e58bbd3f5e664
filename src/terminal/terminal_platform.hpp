// The real machine: the console drawn on the terminal through its terminfo strings, keys read
// from the terminal and decoded to PC key values, the tone through SDL2, the
// clock of the system. Restores the terminal on every way out.
#pragma once

#include <memory>

#include "console/console.hpp"
#include "machine/pumped_platform.hpp"

namespace dk::term {

// The terminal is taken over lazily, at the first key read, delay or tone, so a
// program that stops at once never flashes a screen. One TerminalPlatform at a
// time holds the terminal (its signal handlers are process-wide).
class TerminalPlatform : public PumpedPlatform {
 public:
  // The terminal on standard input and output, or /dev/tty when they are not one.
  explicit TerminalPlatform(Console& con);
  // The terminal on the given descriptors (a test's pseudo-terminal); not closed.
  TerminalPlatform(Console& con, int in_fd, int out_fd);
  ~TerminalPlatform() override;
  TerminalPlatform(const TerminalPlatform&) = delete;
  TerminalPlatform& operator=(const TerminalPlatform&) = delete;

  void Bell() override;
  // A tone; with the visual bell on, the course's error tone also flashes the
  // terminal's screen.
  void Sound(int hz) override;

  // --visual-bell: the error tone flashes the terminal (its terminfo flash
  // string, which xterm and the Linux console show as a moment of reverse video).
  void SetVisualBell(bool on);

  // Puts the terminal back as it was (idempotent): screen, cursor, colours, bidi
  // mode, terminal modes, signal handlers; stops the tone. Called by main() before
  // it prints a run-time error message and exits; a terminal that has gone away is
  // left alone.
  void Restore();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dk::term
