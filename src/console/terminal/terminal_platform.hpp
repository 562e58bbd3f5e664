// The real machine: the console drawn on the terminal with ncursesw, keys read
// from the terminal and decoded to PC key values, the tone through SDL2, the
// clock of the system. Restores the terminal on every way out.
#pragma once

#include <memory>

#include "console/console.hpp"
#include "console/platform.hpp"

namespace dk::term {

class TerminalPlatform : public Platform {
 public:
  explicit TerminalPlatform(Console& con);
  ~TerminalPlatform() override;
  TerminalPlatform(const TerminalPlatform&) = delete;
  TerminalPlatform& operator=(const TerminalPlatform&) = delete;

  uint8_t ReadKey() override;
  bool KeyPressed() override;
  void Sound(int hz) override;
  void NoSound() override;
  void Delay(int ms) override;
  TimeOfDay GetTime() override;
  void Bell() override;

  // Puts the terminal back as it was (idempotent). Called before main() prints a
  // run-time error message and exits.
  void Restore();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dk::term
