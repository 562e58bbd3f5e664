// What the terminal platform holds, shared by the files that make it up, one
// concern each: taking the terminal over and writing to it (terminal_platform),
// the signals and the way back (platform_signals), the size and the too-small
// message (platform_size), a stop and a continue (platform_suspend), the wait
// and the input (platform_loop), the drawing (platform_draw).
#pragma once

#include <signal.h>
#include <termios.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "machine/pumped_platform.hpp"
#include "terminal/key_decoder.hpp"
#include "terminal/platform_signals.hpp"
#include "terminal/render_rules.hpp"
#include "terminal/screen_writer.hpp"
#include "terminal/terminal_platform.hpp"
#include "tone/tone.hpp"

namespace dk::term {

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

  // -- taking over the terminal and writing to it (terminal_platform.cpp) --

  // Asked for before every wait and key: the setting up, in Begin, only once.
  void Start() override {
    if (!started) Begin();
  }

  [[gnu::cold, gnu::noinline]] void Begin();
  void SetUpTerminal();
  bool Alive() const;
  void WriteAll(std::string_view s);

  // -- signals and giving the terminal back (platform_signals.cpp) --------

  void InstallHandlers();
  void Restore();

  // -- the size (platform_size.cpp) ---------------------------------------

  void TakeSize();
  bool AskSize(TermSize& size);
  std::string Entry();
  std::string Exit();
  void ApplySize();
  void Resize();

  // -- a stop and a continue (platform_suspend.cpp) -----------------------

  void Suspend();
  void Continue();

  // -- waiting and reading (platform_loop.cpp) ----------------------------

  void CheckStop() override;
  void Enqueue(const std::string& typed, int64_t now_ms);
  void DeviceTone(int hz) override;
  void ReadInput(int64_t now_ms);
  void Pump(int64_t until_ns, bool until_key) override;

  // The visual bell, its timed pieces sent by the pump.
  void Flash();
  void SendFlashPiece(std::size_t k, int64_t now_ns);
  void FlashStep(int64_t now_ns);
  void FinishFlash();

  // -- drawing (platform_draw.cpp) ----------------------------------------

  void BuildRow(int row, Glyph* cells);
  void Render() override;
  void Flush();
};

}  // namespace dk::term
