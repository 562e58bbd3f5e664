// A scripted machine for tests: keys queued by the test, tones and delays
// recorded, a clock the test sets (Delay advances it), and a snapshot of the
// screen at every key wait. Running out of keys ends the run with KeysExhausted.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/platform.hpp"

namespace dk::test {

struct KeysExhausted {};

struct ToneEvent {
  enum Kind { kSound, kNoSound, kDelay, kBell } kind;
  int value = 0;  // hz for kSound, ms for kDelay
  bool operator==(const ToneEvent&) const = default;
};

class ScriptPlatform : public Platform {
 public:
  explicit ScriptPlatform(Console& con) : con_(con) {}

  // Queues key bytes as typed (an extended key is 0 then its scan code).
  void Type(std::string_view bytes);
  void TypeByte(uint8_t b) { keys_.push_back(b); }
  void PgDn() { Type(std::string("\0Q", 2)); }
  void PgUp() { Type(std::string("\0I", 2)); }
  void End() { Type(std::string("\0O", 2)); }
  std::size_t KeysLeft() const { return keys_.size(); }

  uint8_t ReadKey() override;
  bool KeyPressed() override;
  void Sound(int hz) override { events.push_back({ToneEvent::kSound, hz}); }
  void NoSound() override { events.push_back({ToneEvent::kNoSound, 0}); }
  void Delay(int ms) override;
  TimeOfDay GetTime() override;
  void Bell() override { events.push_back({ToneEvent::kBell, 0}); }

  // The clock, in hundredths of a second since midnight.
  void SetTime(int hour, int minute, int second, int hundredths = 0);
  long clock_cs = 0;
  long delay_ms_total = 0;
  // Called at every ReadKey that would have to wait (none typed ahead).
  std::function<void()> on_wait;
  // Screens seen at every ReadKey, as text (see ScreenText).
  std::vector<std::string> screens_at_read;
  bool record_screens = false;
  std::vector<ToneEvent> events;
  long key_polls = 0;

 private:
  Console& con_;
  std::deque<uint8_t> keys_;
  long delay_rest_ms_ = 0;
};

// The screen as 25 lines of 80 glyphs (UTF-8), each line ending in '\n'.
std::string ScreenText(const Console& con);
// One line (1-based row) of the screen as UTF-8, without the newline.
std::string RowText(const Console& con, int row);
// Glyphs of `len` cells from (col, row) as UTF-8.
std::string CellsText(const Console& con, int col, int row, int len);
// The attributes as 25 lines of 80 two-hex-digit values separated by nothing:
// a compact colour layer for golden screens ("4F" = white on red).
std::string ScreenAttrs(const Console& con);
// Reads a golden file from tests/golden (UTF-8, 25 lines).
std::string ReadGolden(const std::string& name);
// Side-by-side diff of two screens, for failure messages.
std::string SideBySide(const std::string& expected, const std::string& actual);

}  // namespace dk::test
